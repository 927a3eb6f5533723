// Opens a panel saved to a stream file in a process of its own and writes
// what it finds to a report file, one line each:
//   items <count>
//   item <title> <gadget count>
//   gadget <group>
// Usage: spfgui_panel_tool <stream file> <report file>
#include <cstdio>

#include "panel_support.h"
#include "rzlibbase/base_context.h"

using namespace panel_test;

// Loads the stream into the tree at "/loaded", opens a new tab on that node, then walks its items
// and their gadgets by index, printing as it goes. The load has to come first, because Open reads
// what it put there. Failures return codes from 2 to 7, and 0 means the walk reached its end.
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  if (Veltra_Load_tpsss(nullptr, nullptr, "/loaded", argv[1], "panel") != 1) return 3;
  FILE* report = fopen(argv[2], "wb");
  if (report == nullptr) return 4;
  int result = 0;
  {
    Ref context(RzLibBase_NewBaseContext());
    Ref tab = Make(kcom_ns::GUID_SpfGuiTab, context.Get());
    IDC_AutoSPtr<veltra_ns::T_ObjectInstance> storage = As<veltra_ns::T_ObjectInstance>(tab);
    IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTab> panel = As<main_ns::kcom_ns::T_SpfGuiTab>(tab);
    if (!storage || !panel || !storage->Open(nullptr, nullptr, "/loaded")) return 5;
    Ref items = Out([&](IDC_Unknown** out) { panel->GetTabItemList(out); });
    IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItemList> item_list = As<main_ns::kcom_ns::T_SpfGuiTabItemList>(items);
    if (!item_list) return 6;
    const int32_t count = item_list->Count();
    fprintf(report, "items %d\n", count);
    for (int32_t i = 0; i < count; ++i) {
      Ref item = Out([&](IDC_Unknown** out) { item_list->Get(static_cast<uint32_t>(i), out); });
      IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItem> page = As<main_ns::kcom_ns::T_SpfGuiTabItem>(item);
      if (!page) return 7;
      // Zeroed so that a title GetTitle leaves unwritten prints as empty text.
      char title[256] = {};
      page->GetTitle(title, sizeof(title));
      Ref gadgets = Out([&](IDC_Unknown** out) { page->GetGadgetList(out); });
      IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiGadgetList> gadget_list =
          As<main_ns::kcom_ns::T_SpfGuiGadgetList>(gadgets);
      // Without a gadget list the report line shows -1 and the loop below runs zero times.
      const int32_t gadget_count = gadget_list ? gadget_list->Count() : -1;
      fprintf(report, "item %s %d\n", title, gadget_count);
      for (int32_t g = 0; g < gadget_count; ++g) {
        Ref gadget = Out([&](IDC_Unknown** out) { gadget_list->Get(static_cast<uint32_t>(g), out); });
        // A gadget without a group still gets its line, as "(none)" or "(no node)".
        fprintf(report, "gadget %s\n", GadgetGroup(gadget).c_str());
      }
    }
    // Closed while the tab is still held, since Close breaks the reference cycles between the tab
    // and its children.
    storage->Close();
  }
  fclose(report);
  return result;
}
