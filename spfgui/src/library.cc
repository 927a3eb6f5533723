#include "library.h"

#include "base/outside_call.h"
#include "components.h"
#include "gui/module.h"
#include "language_text.h"
#include "spfgui/panel_interfaces.h"
#include "veltratandem/tandem_components.h"

namespace spfgui_ns {
namespace {

HINSTANCE g_module = nullptr;
Veltra_Selector g_selector = nullptr;

// The tab item takes no context.
interface_kcom_ns::IDC_Unknown* NewTabItemFor(interface_kcom_ns::IDC_Unknown*) { return NewTabItem(); }

}  // namespace

const ComponentEntry kComponents[kComponentCount] = {
    {&kcom_ns::GUID_SpfGuiTab, 1, &NewTab},
    {&libspfgui::lib_ns::GUID_Prv_SpfGuiTabItem, 2, &NewTabItemFor},
    {&libspfgui::lib_ns::GUID_Prv_SpfGuiEpVumComA, 3, &NewGadget},
};

int32_t BindToOwner(const interface_kcom_ns::IDC_GUID* key, interface_kcom_ns::IDC_Unknown* owner,
                    kcom::T_HeldObject& held) {
  if (key == nullptr || !interface_kcom_ns::IsEqualGuid(*key, main_ns::kcom_ns::T_SpfGuiTab::kId.guid)) return -1;
  held.Hold(owner);
  return 0;
}

void SetModuleHandle(HINSTANCE instance) { g_module = instance; }
HINSTANCE ModuleHandle() { return g_module; }

bool AttachLibrary() {
  // The combo and list boxes are made wide by the wide-window switch, the
  // toolkit's texts and edit fields by the wide-text one: the designer's
  // lists and fields show titles in any language.
  intui_gui::SetWideWindow(true);
  intui_gui::SetWideText(true);
  g_selector = Veltra_AllocSelector();
  if (g_selector == nullptr) return false;
  for (const ComponentEntry& entry : kComponents) {
    if (seh_ns::TryOutside([&] { return Veltra_AppendGuid_lai(g_selector, &entry.record->guid, entry.number); })
            .value_or(0) == 0) {
      Veltra_Free_l(g_selector);
      g_selector = nullptr;
      return false;
    }
  }
  return true;
}

void DetachLibrary() {
  Veltra_Free_l(g_selector);
  g_selector = nullptr;
  ReleaseLanguageTexts();
}

Veltra_Selector Selector() { return g_selector; }

}  // namespace spfgui_ns
