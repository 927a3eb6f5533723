// The GUI-object library (Mirelanta40rzLibGUIexp.dll) of the other side,
// with exactly the export the product imports: a widget without a layout
// part for every object, which notes when it is disposed. On the probe's
// request its GetGuiInterface or Dispose raises this side's exception
// (Dispose after noting it, before freeing).
#define RZLIBGUI_BUILDING
#include "ms_side.h"
#include "rzlibgui/rzlibgui.h"

namespace main_ns {
namespace {

class Widget final : public T_Gui {
 public:
  void Dispose() override {
    ms_side::Trace("gui.Dispose");
    if (ms_side::Scripted("gui.Dispose")) ms_side::ThrowScripted("gui.Dispose");
    delete this;
  }
  intui_gui::IDC_GuiInterface* GetGuiInterface() override {
    if (ms_side::Scripted("gui.GetGuiInterface")) ms_side::ThrowScripted("gui.GetGuiInterface");
    return nullptr;
  }
};

}  // namespace

RZLIBGUI_API IDC_AutoSPtr<T_Gui> NewVeltraGuiObject(T_Base*, const char*, const char*, Veltra_Iterator) {
  ms_side::Trace("gui.NewVeltraGuiObject");
  return IDC_AutoSPtr<T_Gui>(new Widget);
}

}  // namespace main_ns
