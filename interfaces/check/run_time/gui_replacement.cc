// The GUI-object library (Mirelanta40rzLibGUIexp.dll) of the other side,
// with exactly the export the product imports: a widget for every object,
// which notes when it is disposed; without a layout part, or, while the
// probe sets BORDER_PARTS, with one that its group lays out. On the probe's
// request its GetGuiInterface, Dispose, LoadState, SaveState or NotifyTree1
// ("gui.<operation>"), or its part's GetMinSize ("part.GetMinSize"), raises
// this side's exception (Dispose after noting it, before freeing). The
// operations that may raise note that they were reached.
#define RZLIBGUI_BUILDING
#include "gui/gui_interface.h"
#include "ms_side.h"
#include "rzlibgui/rzlibgui.h"

namespace intui_gui {

// This side's copy of the element root (the library carries the toolkit):
// the defaults, and an element leaves its group as it ends.
IDC_GuiInterface::~IDC_GuiInterface() {
  if (Parent() != nullptr) Parent()->RemoveChild(this);
}
bool IDC_GuiInterface::Show(bool) { return true; }
bool IDC_GuiInterface::Enable(bool) { return true; }
bool IDC_GuiInterface::GetExtent(IDC_SizePair*, int64_t, int32_t) { return false; }
bool IDC_GuiInterface::SetExtent(const IDC_SizePair*, int64_t, int32_t) { return false; }
bool IDC_GuiInterface::RequestLayout(bool) { return Parent() != nullptr && Parent()->RequestLayout(false); }
void IDC_GuiInterface::ResetSizes() {}
bool IDC_GuiInterface::UpdateSizes() { return false; }
IDC_LayoutNode* IDC_GuiInterface::NextChild(IDC_LayoutNode*) { return nullptr; }
IDC_GuiInterface* IDC_GuiInterface::ChildOfNode(IDC_LayoutNode*) { return nullptr; }
IDC_LayoutNode* IDC_GuiInterface::FindChildNode(IDC_GuiInterface*) { return nullptr; }
IDC_LayoutNode* IDC_GuiInterface::GetOwnNode() { return Parent() != nullptr ? Parent()->FindChildNode(this) : nullptr; }
bool IDC_GuiInterface::AddChild(IDC_GuiInterface*) { return false; }
bool IDC_GuiInterface::RemoveChild(IDC_GuiInterface*) { return false; }
IDC_GuiInterface* IDC_GuiInterface::GetHostWindow() { return Parent() != nullptr ? Parent()->GetHostWindow() : nullptr; }
IDC_GuiInterface* IDC_GuiInterface::GetTopWindow() { return Parent() != nullptr ? Parent()->GetTopWindow() : nullptr; }
IDC_TimerQueue* IDC_GuiInterface::GetTimerQueue() { return Parent() != nullptr ? Parent()->GetTimerQueue() : nullptr; }
IDC_WindowServices* IDC_GuiInterface::GetWindowServices() {
  return Parent() != nullptr ? Parent()->GetWindowServices() : nullptr;
}
bool IDC_GuiInterface::Open() { return true; }
bool IDC_GuiInterface::Close() { return true; }
void IDC_GuiInterface::Activate(bool) {}
bool IDC_GuiInterface::SetFont(IDC_GuiFontInterface*) { return true; }
bool IDC_GuiInterface::Redraw(bool) { return true; }
bool IDC_GuiInterface::IsVertical() { return true; }
bool IDC_GuiInterface::WantsFill() { return false; }
bool IDC_GuiInterface::SetValue(const IDC_ValueRecord*) { return false; }
const IDC_ValueRecord* IDC_GuiInterface::GetValue() { return nullptr; }
void IDC_GuiInterface::AddEventHandler(intui_msg::IDC_EventHandler*) {}
void IDC_GuiInterface::RemoveEventHandler(intui_msg::IDC_EventHandler*) {}

}  // namespace intui_gui

namespace main_ns {
namespace {

// Notes that `at` was reached, and raises there on the probe's request.
void Reached(const char* at) {
  ms_side::Trace(at);
  if (ms_side::Scripted(at)) ms_side::ThrowScripted(at);
}

// A widget's layout part: a fixed size, the root's defaults otherwise.
class LayoutPart final : public intui_gui::IDC_GuiInterface {
 public:
  using Box = intui_gui::IDC_Box;
  using Size = intui_gui::IDC_SizePair;

  void* DeletingDestructor(uint32_t) override {
    if (Parent() != nullptr) Parent()->RemoveChild(this);
    return this;
  }
  bool GetBox(Box* box) override {
    *box = box_;
    return true;
  }
  bool SetBox(const Box* box) override {
    box_ = *box;
    return true;
  }
  bool GetMinSize(Size* size) override {
    Reached("part.GetMinSize");
    *size = {20, 10};
    return true;
  }
  bool GetPrefSize(Size* size) override {
    *size = {40, 10};
    return true;
  }
  bool GetMaxSize(Size* size) override {
    *size = {intui_gui::kUnbounded, 10};
    return true;
  }

 private:
  Box box_{};
};

class Widget final : public T_Gui {
 public:
  Widget() : with_part_(ms_side::Named("BORDER_PARTS")) {}

  void Dispose() override {
    ms_side::Trace("gui.Dispose");
    if (ms_side::Scripted("gui.Dispose")) ms_side::ThrowScripted("gui.Dispose");
    delete this;
  }
  intui_gui::IDC_GuiInterface* GetGuiInterface() override {
    if (ms_side::Scripted("gui.GetGuiInterface")) ms_side::ThrowScripted("gui.GetGuiInterface");
    return with_part_ ? &part_ : nullptr;
  }
  bool LoadState() override {
    Reached("gui.LoadState");
    return true;
  }
  bool SaveState() override {
    Reached("gui.SaveState");
    return true;
  }
  void NotifyTree1(int32_t, bool) override { Reached("gui.NotifyTree1"); }

 private:
  const bool with_part_;
  LayoutPart part_;
};

}  // namespace

RZLIBGUI_API IDC_AutoSPtr<T_Gui> NewVeltraGuiObject(T_Base*, const char*, const char*, Veltra_Iterator) {
  ms_side::Trace("gui.NewVeltraGuiObject");
  return IDC_AutoSPtr<T_Gui>(new Widget);
}

}  // namespace main_ns
