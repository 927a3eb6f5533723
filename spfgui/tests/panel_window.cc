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
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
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

// The GUI a model makes for the query: its run-time widget or its editor.
main_ns::T_GuiHolder ModelGui(const Ref& model, const interface_kcom_ns::IDC_NamedGUID& query) {
  IDC_Unknown* answer = nullptr;
  if (model->QueryInterface(&query.guid, &answer) != 0) return main_ns::T_GuiHolder();
  Ref maker_object(answer);
  IDC_AutoSPtr<main_ns::kcom_ns::T_MakeGui> maker = As<main_ns::kcom_ns::T_MakeGui>(maker_object);
  return main_ns::T_GuiHolder(maker ? maker->MakeGui() : nullptr);
}

main_ns::T_GuiHolder RunTimeGui(const Ref& tab) { return ModelGui(tab, kcom_ns::GUID_ModelSpecifyGui); }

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

// ---- the designer's lists, read from the screen ----

// Which pixels of a box differ from its background: rows top first.
using InkMask = std::vector<std::vector<bool>>;

// The ink of a row of a list as the screen shows it, without the row's
// one-pixel border (where a focus frame goes); the background is the
// colour at the row's right end.
InkMask ShownInk(const intui_gui::testing_support::Capture& shown, const RECT& row) {
  const COLORREF background = shown.At(row.right - 2, (row.top + row.bottom) / 2);
  InkMask ink;
  for (int y = row.top + 1; y < row.bottom - 1; ++y) {
    ink.emplace_back();
    for (int x = row.left + 1; x < row.right - 1; ++x) ink.back().push_back(shown.At(x, y) != background);
  }
  return ink;
}

// The ink of a text drawn by the system in the list's font, black on white.
InkMask DrawnInk(HFONT font, const std::wstring& text, int width, int height) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
  HGDIOBJ old_font = SelectObject(memory, font);
  RECT all{0, 0, width, height};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(memory, RGB(0, 0, 0));
  SetBkMode(memory, TRANSPARENT);
  TextOutW(memory, 0, 0, text.c_str(), static_cast<int>(text.size()));
  InkMask ink(static_cast<size_t>(height), std::vector<bool>(static_cast<size_t>(width)));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ink[y][x] = GetPixel(memory, x, y) != RGB(255, 255, 255);
  SelectObject(memory, old_font);
  SelectObject(memory, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ink;
}

// The fewest pixels in which the shown ink differs from the drawn ink, over
// the places where a list may start its text in a row.
int Mismatch(const InkMask& shown, const InkMask& drawn) {
  int best = INT32_MAX;
  for (int dy = -4; dy <= 6; ++dy) {
    for (int dx = -2; dx <= 8; ++dx) {
      int differ = 0;
      for (size_t y = 0; y < shown.size(); ++y) {
        for (size_t x = 0; x < shown[y].size(); ++x) {
          const int fy = static_cast<int>(y) + 1 - dy;
          const int fx = static_cast<int>(x) + 1 - dx;
          const bool from = fy >= 0 && fx >= 0 && fy < static_cast<int>(drawn.size()) &&
                            fx < static_cast<int>(drawn[fy].size()) && drawn[fy][fx];
          if (from != shown[y][x]) ++differ;
        }
      }
      best = std::min(best, differ);
    }
  }
  return best;
}

int InkCount(const InkMask& ink) {
  int count = 0;
  for (const auto& row : ink) count += static_cast<int>(std::count(row.begin(), row.end(), true));
  return count;
}

// The texts of a list window, read through the wide interface.
std::vector<std::wstring> WideTexts(HWND list) {
  std::vector<std::wstring> texts;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)), L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    texts.push_back(text);
  }
  return texts;
}

// The styles that combo boxes of this thread are created with, caught before
// the control's own creation drops the frame bits from its window style.
class ComboStyles {
 public:
  ComboStyles() {
    current_ = this;
    hook_ = SetWindowsHookExW(WH_CBT, &ComboStyles::Hook, nullptr, GetCurrentThreadId());
  }
  ~ComboStyles() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  ComboStyles(const ComboStyles&) = delete;
  ComboStyles& operator=(const ComboStyles&) = delete;
  const std::vector<DWORD>& styles() const { return styles_; }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_CREATEWND && current_ != nullptr) {
      wchar_t name[32] = {};
      GetClassNameW(reinterpret_cast<HWND>(wparam), name, 32);
      if (_wcsicmp(name, L"ComboBox") == 0)
        current_->styles_.push_back(reinterpret_cast<CBT_CREATEWNDW*>(lparam)->lpcs->style);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }
  static inline ComboStyles* current_ = nullptr;
  HHOOK hook_ = nullptr;
  std::vector<DWORD> styles_;
};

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

// The designer as a host shows it, made by the library as the companion
// loaded it: page and gadget titles outside the system's code page are read
// back from the list windows and found on the screen as the system draws
// them, not as question marks; the level combo box is wide and framed.
TEST_F(PanelWindowTest, TheDesignerListsShowTitlesInAnyLanguage) {
  const std::string cyrillic = "\xD0\x92\xD1\x80\xD0\xB0\xD1\x89\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5";
  const std::wstring cyrillic_wide = L"\u0412\u0440\u0430\u0449\u0435\u043D\u0438\u0435";
  const std::string japanese = "\xE5\x9B\x9E\xE8\xBB\xA2";
  const std::wstring japanese_wide = L"\u56DE\u8EE2";
  Ref first = AddItem(cyrillic.c_str(), {11});
  AddItem(japanese.c_str(), {12});
  {
    main_ns::T_GuiHolder editor = ModelGui(tab_, kcom_ns::GUID_ModelSettings);
    ASSERT_TRUE(editor);
    intui_gui::IDC_NativeTopWindow window;
    window.AddChild(editor->GetGuiInterface());
    ASSERT_TRUE(window.OpenWindow());
    intui_gui::testing_support::Pump(&window);
    const HWND top = window.GetHwnd();
    const std::vector<HWND> lists = ChildrenOfClass(top, "ListBox");
    ASSERT_EQ(lists.size(), 1u);
    const HWND pages = lists[0];
    EXPECT_TRUE(IsWindowUnicode(pages));
    EXPECT_EQ(WideTexts(pages), (std::vector<std::wstring>{cyrillic_wide, japanese_wide}));

    // The screen, as the window painted itself: each row holds its title as
    // the system draws it in the list's font, and not the question marks a
    // narrow list would show.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(pages, WM_GETFONT, 0, 0));
    if (font == nullptr) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    const std::string path = std::string(GUI_TEST_RESULTS_DIR) + "spfgui_designer_lists.png";
    const std::wstring titles[] = {cyrillic_wide, japanese_wide};
    std::vector<int> mismatch(2, INT32_MAX), marks(2, 0), ink(2, 0);
    // The X server shows what Wine drew a little later on a busy machine.
    for (int waited = 0; waited <= 3000; waited += 100) {
      intui_gui::testing_support::Capture shown;
      ASSERT_TRUE(intui_gui::testing_support::SaveClientPng(top, path, &shown));
      bool all = true;
      for (int i = 0; i < 2; ++i) {
        RECT row{};
        ASSERT_NE(SendMessageW(pages, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&row)), LB_ERR);
        MapWindowPoints(pages, top, reinterpret_cast<POINT*>(&row), 2);
        ASSERT_LE(row.right, shown.width);
        ASSERT_LE(row.bottom, shown.height);
        const int width = row.right - row.left;
        const int height = row.bottom - row.top;
        const InkMask on_screen = ShownInk(shown, row);
        const InkMask title = DrawnInk(font, titles[i], width, height);
        ink[i] = InkCount(title);
        mismatch[i] = Mismatch(on_screen, title);
        marks[i] = Mismatch(on_screen, DrawnInk(font, std::wstring(titles[i].size(), L'?'), width, height));
        all = all && mismatch[i] <= ink[i] / 8 && mismatch[i] < marks[i];
      }
      if (all) break;
      Sleep(100);
      intui_gui::testing_support::Pump(&window, 1);
    }
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_LE(mismatch[i], ink[i] / 8) << "the title's ink, " << ink[i] << " pixels";
      EXPECT_LT(mismatch[i], marks[i]) << "closer to the title than to question marks";
    }
    window.RemoveChild(editor->GetGuiInterface());
  }

  // A page's editor: its gadget list and the selected gadget's level box.
  Ref gadgets = Out([&](IDC_Unknown** out) { As<T_SpfGuiTabItem>(first)->GetGadgetList(out); });
  Ref gadget = Out([&](IDC_Unknown** out) { As<T_SpfGuiGadgetList>(gadgets)->Get(0, out); });
  ASSERT_TRUE(As<main_ns::kcom_ns::T_SpfGuiGadget>(gadget)->SetTitle(japanese.c_str()));
  main_ns::T_GuiHolder editor = ModelGui(first, kcom_ns::GUID_ModelSettings);
  ASSERT_TRUE(editor);
  intui_gui::IDC_NativeTopWindow window;
  window.AddChild(editor->GetGuiInterface());
  ComboStyles created;
  ASSERT_TRUE(window.OpenWindow());
  intui_gui::testing_support::Pump(&window);
  std::vector<HWND> lists = ChildrenOfClass(window.GetHwnd(), "ListBox");
  bool found = false;
  for (HWND list : lists) {
    EXPECT_TRUE(IsWindowUnicode(list));
    const std::vector<std::wstring> texts = WideTexts(list);
    found = found || (!texts.empty() && texts[0] == japanese_wide);
  }
  EXPECT_TRUE(found) << "the renamed gadget in the page's gadget list";
  const std::vector<HWND> combos = ChildrenOfClass(window.GetHwnd(), "ComboBox");
  ASSERT_EQ(combos.size(), 1u);
  EXPECT_TRUE(IsWindowUnicode(combos[0]));
  ASSERT_EQ(created.styles().size(), 1u);
  EXPECT_NE(created.styles()[0] & WS_BORDER, 0u) << "made with a frame";
  window.RemoveChild(editor->GetGuiInterface());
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
