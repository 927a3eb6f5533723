// Stand-in for the outside GUI-object library "Mirelanta40rzLibGUIexp.dll":
// the widget of a panel gadget is a toolkit group with one label per
// parameter named in "attr" (the name as its text) and one for the level
// ("level <kind> <index>", or "no level"). Every call goes to the
// companion's call trace; the scripted failure "gui.NewVeltraGuiObject"
// makes no widget.
#include "rzlibgui/rzlibgui.h"

#include <windows.h>

#include <string>

#include "gui/controls.h"
#include "gui/layout.h"
#include "trace_format.h"
#include "veltratandem/tandem_controls.h"

namespace {

class ObjectWidget final : public main_ns::T_Gui, public intui_gui::IDC_Group {
 public:
  ObjectWidget() { Layout().spacing = 4; }
  void Dispose() override { delete this; }
  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return this; }

  // The group destroys the labels it still holds.
  void AddLabel(const std::string& text) {
    auto* label = new intui_gui::IDC_NativeStatic;
    if (label == nullptr) return;
    label->SetText(text.c_str(), 0);
    if (!intui_gui::IDC_Group::AddChild(label)) delete label;
  }
};

std::string ReadText(Veltra_Iterator settings, const char* key) {
  char buffer[512] = {};
  if (Veltra_ReadString_tpssi(settings, nullptr, key, buffer, sizeof(buffer)) != 1) return std::string();
  return buffer;
}

}  // namespace

namespace main_ns {

RZLIBGUI_API IDC_AutoSPtr<T_Gui> NewVeltraGuiObject(T_Base*, const char* type, const char* name,
                                                    Veltra_Iterator settings) {
  VeltraTandem_Trace(standin_trace::Format("gui.NewVeltraGuiObject \"%s\" \"%s\"", type ? type : "(null)",
                                           name ? name : "(null)")
                         .c_str());
  if (VeltraTandem_TakeFailure("gui.NewVeltraGuiObject") != 0) return IDC_AutoSPtr<T_Gui>();
  T_ObjectHolder<ObjectWidget> widget = MakeGadget<ObjectWidget>();
  if (!widget) return IDC_AutoSPtr<T_Gui>();
  const std::string attr = ReadText(settings, "attr");
  size_t start = 0;
  while (start < attr.size()) {
    size_t end = attr.find(',', start);
    if (end == std::string::npos) end = attr.size();
    if (end > start) widget->AddLabel(attr.substr(start, end - start));
    start = end + 1;
  }
  int kind = 0;
  int index = 0;
  if (Veltra_Read32Bit_tpsi(settings, nullptr, "kind", &kind) == 1 &&
      Veltra_Read32Bit_tpsi(settings, nullptr, "index", &index) == 1)
    widget->AddLabel(standin_trace::Format("level %d %d", kind, index));
  else
    widget->AddLabel("no level");
  return IDC_AutoSPtr<T_Gui>(widget.Take());
}

}  // namespace main_ns

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
