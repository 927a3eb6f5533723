// A stored panel shown as a live tab gadget: the panel is built through the
// companion and saved; the program then starts itself again, as a second
// process, which opens the saved panel, shows the tab's run-time widget in
// a toolkit window, switches pages as the user would and reports what the
// screen holds, one line each:
//   tabs <count>
//   title <index> "<text>"
//   shown <label text>        (every visible label, in window order)
//   switched <tab index>
//   shown ...
// Usage as the second process: spfgui_panel_window_tests --show <stream>
// <report> <screenshot>.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "gui/gadget.h"
#include "gui/window.h"
#include "gui_test_support.h"
#include "panel_fixture.h"
#include "second_process.h"
#include "rzlibbase/base_context.h"
#include "veltratandem/tandem_controls.h"
#include "veltratandem/veltratandem.h"

namespace {

using namespace panel_test;
using main_ns::kcom_ns::T_SpfGuiGadgetList;
using main_ns::kcom_ns::T_SpfGuiTab;
using main_ns::kcom_ns::T_SpfGuiTabItem;
using main_ns::kcom_ns::T_SpfGuiTabItemList;

// ---- the second process ----

std::vector<HWND> ChildrenOfClass(HWND top, const char* class_name) {
  struct Search {
    const char* name;
    std::vector<HWND> found;
  } search{class_name, {}};
  EnumChildWindows(
      top,
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        char name[64] = {};
        GetClassNameA(window, name, sizeof(name));
        if (_stricmp(name, s->name) == 0) s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string Utf8(const wchar_t* text) {
  char buffer[512] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof(buffer), nullptr, nullptr);
  return buffer;
}

// Every visible label, top to bottom.
void ReportShownLabels(FILE* report, HWND top) {
  std::vector<std::pair<LONG, std::string>> shown;
  for (HWND label : ChildrenOfClass(top, "Static")) {
    if (!IsWindowVisible(label)) continue;
    wchar_t text[256] = {};
    GetWindowTextW(label, text, 256);
    RECT box{};
    GetWindowRect(label, &box);
    shown.emplace_back(box.top, Utf8(text));
  }
  std::stable_sort(shown.begin(), shown.end());
  for (const auto& label : shown) fprintf(report, "shown %s\n", label.second.c_str());
}

main_ns::T_GuiHolder RunTimeGui(const Ref& tab) {
  IDC_Unknown* answer = nullptr;
  if (tab->QueryInterface(&kcom_ns::GUID_ModelSpecifyGui.guid, &answer) != 0) return main_ns::T_GuiHolder();
  Ref maker_object(answer);
  IDC_AutoSPtr<main_ns::kcom_ns::T_MakeGui> maker = As<main_ns::kcom_ns::T_MakeGui>(maker_object);
  return main_ns::T_GuiHolder(maker ? maker->MakeGui() : nullptr);
}

int ShowPanel(const char* stream, const char* report_path, const char* screenshot) {
  if (Veltra_Load_tpsss(nullptr, nullptr, "/loaded", stream, "panel") != 1) return 3;
  FILE* report = fopen(report_path, "wb");
  if (report == nullptr) return 4;
  int result = 0;
  {
    Ref context(RzLibBase_NewBaseContext());
    Ref tab = Make(kcom_ns::GUID_SpfGuiTab, context.Get());
    IDC_AutoSPtr<veltra_ns::T_ObjectInstance> storage = As<veltra_ns::T_ObjectInstance>(tab);
    if (!storage || !storage->Open(nullptr, nullptr, "/loaded")) return 5;
    main_ns::T_GuiHolder gui = RunTimeGui(tab);
    if (!gui) {
      fprintf(report, "no gui\n");
    } else {
      intui_gui::IDC_NativeTopWindow window;
      window.AddChild(gui->GetGuiInterface());
      if (!window.OpenWindow()) return 6;
      intui_gui::testing_support::Pump(&window);
      const HWND top = window.GetHwnd();
      const std::vector<HWND> tab_controls = ChildrenOfClass(top, "SysTabControl32");
      if (tab_controls.size() != 1) return 7;
      const HWND tabs = tab_controls[0];
      const LRESULT count = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
      fprintf(report, "tabs %d\n", static_cast<int>(count));
      for (int i = 0; i < count; ++i) {
        wchar_t text[128] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 128;
        SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        fprintf(report, "title %d \"%s\"\n", i, Utf8(text).c_str());
      }
      ReportShownLabels(report, top);
      if (count > 1) {
        // The user picks the second tab: the control changes its selection
        // and tells its parent.
        SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
        NMHDR header{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageW(GetParent(tabs), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
        intui_gui::testing_support::Pump(&window);
        fprintf(report, "switched %d\n", static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0)));
        ReportShownLabels(report, top);
      }
      intui_gui::testing_support::PaintNow(&window);
      if (!intui_gui::testing_support::SaveClientPng(top, screenshot)) result = 8;
      window.RemoveChild(gui->GetGuiInterface());
    }
    gui.Release();
    storage->Close();
  }
  fclose(report);
  return result;
}

// ---- the test ----

class PanelWindowTest : public PanelFixture {
 protected:
  // Saves the panel and shows it in a second process; its report.
  std::vector<std::string> ShowInSecondProcess(const std::string& screenshot) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    const std::string stream =
        std::string(temp) + "panel-window-" + std::to_string(GetCurrentProcessId()) + ".strm";
    const std::string report = stream + ".txt";
    EXPECT_EQ(Veltra_Save_tpsss(nullptr, nullptr, node_.c_str(), stream.c_str(), "panel"), 1);
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self));
    const std::vector<std::string> lines = RunAndReadReport(
        "\"" + std::string(self) + "\" --show \"" + stream + "\" \"" + report + "\" \"" + screenshot + "\"", report);
    DeleteFileA(stream.c_str());
    DeleteFileA(report.c_str());
    return lines;
  }

};

TEST_F(PanelWindowTest, AStoredPanelBecomesATabGadgetThatSwitchesPages) {
  // Preset 11: translate, rotate and adjust size at level {3, 0}; preset 12:
  // loops at level {5, 0}.
  AddItem("Rotation", {11});
  AddItem("Zweite", {12});
  const std::vector<std::string> expected = {
      "tabs 2",          "title 0 \"Drehung\"", "title 1 \"Zweite\"", "shown transXY",
      "shown rotZ",      "shown adjustSize",    "shown level 3 0",    "switched 1",
      "shown loops",     "shown level 5 0",
  };
  EXPECT_EQ(ShowInSecondProcess(std::string(GUI_TEST_RESULTS_DIR) + "spfgui_panel_window.png"), expected);
}

TEST_F(PanelWindowTest, UntitledPagesAreQuestionMarksAndALoneOneIsEmpty) {
  AddItem(nullptr, {12});
  const std::vector<std::string> lone = ShowInSecondProcess(std::string(GUI_TEST_RESULTS_DIR) + "spfgui_panel_lone.png");
  ASSERT_GE(lone.size(), 2u);
  EXPECT_EQ(lone[0], "tabs 1");
  EXPECT_EQ(lone[1], "title 0 \"\"");
  AddItem(nullptr, {12});
  const std::vector<std::string> two = ShowInSecondProcess(std::string(GUI_TEST_RESULTS_DIR) + "spfgui_panel_two.png");
  ASSERT_GE(two.size(), 3u);
  EXPECT_EQ(two[0], "tabs 2");
  EXPECT_EQ(two[1], "title 0 \"?\"");
  EXPECT_EQ(two[2], "title 1 \"?\"");
}

TEST_F(PanelWindowTest, AnEmptyPanelHasNoRunTimeWidget) {
  EXPECT_EQ(ShowInSecondProcess(std::string(GUI_TEST_RESULTS_DIR) + "spfgui_panel_empty.png"),
            std::vector<std::string>{"no gui"});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && strcmp(argv[1], "--show") == 0) return ShowPanel(argv[2], argv[3], argv[4]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
