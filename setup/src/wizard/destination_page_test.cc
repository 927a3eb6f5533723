#include "setup/destination_page.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "gui/src/gui_test_support.h"
#include "setup/copy_job.h"
#include "setup/destination.h"
#include "setup/jobs.h"
#include "setup/requesters.h"
#include "setup/wizard_pages.h"
#include "testing/wizard_test_util.h"

namespace setup_ns {
namespace {

constexpr int32_t kRequiredBytes = 5000;

// The drives the page sees: C: and E: fixed with the free bytes a test sets;
// every other drive is not among the fixed and network drives (an optical
// drive, for example).
struct FakeDrives {
  static inline uint64_t free_bytes = 0;
  static bool Lookup(const char* root, T_DriveInfo* info) {
    const char letter = static_cast<char>(toupper(static_cast<unsigned char>(root[0])));
    if (letter != 'C' && letter != 'E') return false;
    *info = {};
    info->size = sizeof(*info);
    info->root[0] = letter;
    info->root[1] = ':';
    info->root[2] = '\\';
    info->type = DRIVETYPE_FIXED;
    info->freeBytes = free_bytes;
    return true;
  }
};

class DestinationPageTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    OverrideInstallDriveLookup(&FakeDrives::Lookup);
    FakeDrives::free_bytes = kRequiredBytes + 1;
    MakeWizard(kModeInstall, &CreateWizardPage);
    SetVariableNumber(kVarDstAppSize, kRequiredBytes);
    SetVariableText(kVarDstAppPath, "", kCodePageUtf8);
    SetVariableText(kVarDstEnterAppPath, "", kCodePageUtf8);
    ShowButtonPanel(*app_);
  }
  void TearDown() override {
    OverrideInstallDriveLookup(nullptr);
    WizardTest::TearDown();
  }

  main_ns::T_DestinationPage* ShowPage() {
    if (!ViewPage(*app_, PGID_Destination)) return nullptr;
    return dynamic_cast<main_ns::T_DestinationPage*>(window_->GetChild(kPageArea));
  }
  // The path typed into the browse field, as the user's change reports it.
  static void Type(main_ns::T_DestinationPage* page, const std::string& path) {
    page->BrowseField()->ApplyText(path.c_str());
  }
  static bool NextEnabled() { return main_ns::ButtonPanel()->ButtonEnabled(kActionNext); }
};

TEST_F(DestinationPageTest, EachPathIsCheckedAndShown) {
  tree_.Write("file.txt", "x");
  tree_.MakeDir("a");
  const std::string root = tree_.root();
  struct Case {
    std::string path;
    uint64_t free_bytes;
    bool valid;
    const char* status;  // shown while invalid
    const char* drive;
    const char* space;
  };
  const Case cases[] = {
      {"C:\\t\\dest", kRequiredBytes + 1, true, "", "Selected destination: \"C:\\\"", "Available memory: 5.001 bytes"},
      // Free bytes must exceed the requirement on this page.
      {"C:\\t\\dest", kRequiredBytes, false, "Please choose a larger hard drive",
       "Selected destination: \"C:\\\"", "Available memory: 5.000 bytes"},
      {root + "\\file.txt", kRequiredBytes + 1, false, "Destination must be a directory!", "", ""},
      // Five levels below an existing folder: four parents tried, then taken.
      {root + "\\a\\1\\2\\3\\4\\5", kRequiredBytes + 1, true, "", "", ""},
      {"t\\dest", kRequiredBytes + 1, false, "Drive letter is missing", "", ""},
      {"\\\\server\\share\\dest", kRequiredBytes + 1, false, "Drive letter is missing", "", ""},
      {"D:\\dest", kRequiredBytes + 1, false, "Please choose a hard drive", "Drive not recognised",
       "Target drive could not be found or is not\nan internal hard drive."},
  };
  main_ns::T_DestinationPage* page = ShowPage();
  ASSERT_NE(nullptr, page);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FakeDrives::free_bytes = c.free_bytes;
    Type(page, c.path);
    EXPECT_EQ(c.valid, page->PathValid());
    EXPECT_EQ(c.valid, NextEnabled());
    EXPECT_EQ(!c.valid, page->StatusShown());
    if (!c.valid) EXPECT_EQ(c.status, std::string(page->StatusText()));
    if (*c.drive != '\0') {
      EXPECT_EQ(c.drive, std::string(page->DriveText()));
      EXPECT_EQ(c.space, std::string(page->SpaceText()));
    }
    EXPECT_EQ(c.path[1] == ':', page->DriveGroupEnabled());
  }
}

TEST_F(DestinationPageTest, ParentsAreTriedFourTimesAndLogged) {
  tree_.MakeDir("a");
  main_ns::T_DestinationPage* page = ShowPage();
  ASSERT_NE(nullptr, page);
  Mark();
  Type(page, tree_.root() + "\\a\\1\\2\\3\\4\\5");
  const std::string log = Since();
  size_t tries = 0;
  for (size_t at = log.find("not exists - try parent"); at != std::string::npos;
       at = log.find("not exists - try parent", at + 1))
    ++tries;
  EXPECT_EQ(4u, tries) << log;
  EXPECT_NE(std::string::npos, log.find("Selected Install Path: ")) << log;
}

TEST_F(DestinationPageTest, TheDefaultIsShownAndAValidPageSetsTheDestinationOnLeaving) {
  SetVariableText(kVarMaker, "Korval", kCodePageUtf8);
  main_ns::T_DestinationPage* page = ShowPage();
  ASSERT_NE(nullptr, page);
  Mark();
  // The default: the program-files folder and the maker's folder.
  const T_String program_files = GetProgramFilesFolder();
  EXPECT_EQ(std::string(string_text(program_files)) + "\\Korval", page->BrowseField()->GetPath());
  EXPECT_TRUE(page->PathValid());

  // An invalid path leaves the variables as they were.
  Type(page, "D:\\elsewhere");
  page->Hide();
  EXPECT_EQ("", std::string(VariableText(kVarDstEnterAppPath)));

  Type(page, "C:\\t\\dest");
  page->Hide();
  EXPECT_EQ("C:\\t\\dest", std::string(VariableText(kVarDstAppPath)));
  EXPECT_EQ("C:\\t\\dest\\Mirelanta-1.0", TextOfVariable(kVarDstEnterAppPath));
}

TEST_F(DestinationPageTest, AnExactFitIsRefusedHereAndTakenBySilentRuns) {
  FakeDrives::free_bytes = kRequiredBytes;
  main_ns::T_DestinationPage* page = ShowPage();
  ASSERT_NE(nullptr, page);
  Type(page, "C:\\t\\dest");
  EXPECT_FALSE(page->PathValid());
  EXPECT_EQ("Please choose a larger hard drive", std::string(page->StatusText()));

  const T_String program_files = GetProgramFilesFolder();
  const char* drive = string_text(program_files);
  if (toupper(static_cast<unsigned char>(drive[0])) != 'C') GTEST_SKIP() << "program files not on C:";
  EXPECT_TRUE(ChooseSilentDestination(*app_));
  FakeDrives::free_bytes = kRequiredBytes - 1;
  SetVariableText(kVarDstEnterAppPath, "", kCodePageUtf8);
  Mark();
  EXPECT_FALSE(ChooseSilentDestination(*app_));
  // The refusal says why.
  EXPECT_NE(std::string::npos, Since().find("Not enough space on Drive \"C:\\\" [")) << Since();
}

// The jobs made before the wizard copy a tree into the install folder: its
// deepest file and folder, and the product folder's name ("Mirelanta-1.0"),
// decide how long the chosen folder may be. The setup's file calls take a
// file's path of at most 259 characters and a folder's of at most 247.
TEST_F(DestinationPageTest, AFolderTooDeepForTheProductsFilesIsRefused) {
  const std::string file_name = "sub\\" + std::string(40, 'f') + ".dll";  // 48 below the install folder
  tree_.Write("src\\" + file_name, "x");
  tree_.Write("src\\sub\\" + std::string(80, 'n') + ".txt", "not copied: the pattern takes *.dll");
  tree_.MakeDir("src\\sub\\short");
  AddJob(*app_, "", 100,
         NewCopyJob(*app_, "t", tree_.Path("src").c_str(), VarRef(kVarDstEnterAppPath).c_str(), kCopyTree, "*.dll", 1));
  // A job copying elsewhere counts for nothing here.
  AddJob(*app_, "", 100, NewCopyJob(*app_, "t", tree_.Path("src").c_str(), "C:\\elsewhere", kCopyTree, "", 1));
  const auto folder_of = [](size_t length) { return "C:\\" + std::string(length - 3, 'x'); };
  struct Case {
    size_t length;  // of the folder chosen
    bool valid;
    const char* line;  // the protocol's reason
  };
  // 196 + 1 + 13 + 1 + 48 = 259 for the file.
  const Case by_file[] = {{196, true, ""}, {197, false, "would hold a file path of 260 characters, the setup's file calls take 259"}};
  // A deeper folder (64 below the install folder): 168 + 1 + 13 + 1 + 64 = 247.
  const Case by_folder[] = {{168, true, ""}, {169, false, "would hold a folder path of 248 characters, the setup's file calls take 247"}};
  for (const auto* cases : {&by_file, &by_folder}) {
    if (cases == &by_folder) tree_.MakeDir("src\\sub\\" + std::string(60, 'd'));
    main_ns::T_DestinationPage* page = ShowPage();
    ASSERT_NE(nullptr, page);
    for (const Case& c : *cases) {
      SCOPED_TRACE(c.length);
      Mark();
      Type(page, folder_of(c.length));
      EXPECT_EQ(c.valid, page->PathValid());
      EXPECT_EQ(c.valid, NextEnabled());
      if (!c.valid) {
        EXPECT_EQ("The path is too long for the program's files.\nPlease choose a shorter path.",
                  std::string(page->StatusText()));
        EXPECT_NE(std::string::npos, Since().find(std::string("Install path too long: ") + "\"" + folder_of(c.length)))
            << Since();
        EXPECT_NE(std::string::npos, Since().find(c.line)) << Since();
      }
      // A silent run refuses the same folder, given or the default.
      SetVariableText(kVarDstEnterAppPath, (folder_of(c.length) + "\\Mirelanta-1.0").c_str(), kCodePageUtf8, true);
      Mark();
      EXPECT_EQ(c.valid, ChooseSilentDestination(*app_));
      if (!c.valid) EXPECT_NE(std::string::npos, Since().find(c.line)) << Since();
      SetVariableText(kVarDstEnterAppPath, "", kCodePageUtf8, false);
    }
  }
}

// What the screen shows of a label, read from a capture of the window: the
// label's box, and the span of its text pixels.
struct ShownLabel {
  bool visible = false;
  int box_width = 0;
  int box_height = 0;
  int ink_width = 0;   // from the first to the last column with text pixels
  int ink_height = 0;  // from the first to the last row with text pixels
};

ShownLabel LookAt(const intui_gui::testing_support::Capture& capture, HWND window, HWND label) {
  ShownLabel shown;
  if (label == nullptr) return shown;
  shown.visible = IsWindowVisible(label) != FALSE;
  RECT box;
  GetWindowRect(label, &box);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&box), 2);
  shown.box_width = box.right - box.left;
  shown.box_height = box.bottom - box.top;
  const int x0 = std::max(0L, box.left), x1 = std::min<LONG>(box.right, capture.width);
  const int y0 = std::max(0L, box.top), y1 = std::min<LONG>(box.bottom, capture.height);
  // The page's colour is the one most of the box shows; text pixels are
  // those far from it (the text is smoothed: its edges are near it).
  std::map<COLORREF, int> counts;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ++counts[capture.At(x, y)];
  COLORREF page = 0;
  int most = -1;
  for (const auto& [colour, count] : counts) {
    if (count > most) {
      page = colour;
      most = count;
    }
  }
  int left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const COLORREF pixel = capture.At(x, y);
      const int distance = std::abs(GetRValue(pixel) - GetRValue(page)) + std::abs(GetGValue(pixel) - GetGValue(page)) +
                           std::abs(GetBValue(pixel) - GetBValue(page));
      if (distance < 3 * 64) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right >= 0) {
    shown.ink_width = right - left + 1;
    shown.ink_height = bottom - top + 1;
  }
  return shown;
}

// The room a text takes in the label's font: the widest line, the line
// height, its ascent, and the number of lines.
struct TextRoom {
  int width = 0;
  int line_height = 0;
  int ascent = 0;
  int lines = 0;
};

TextRoom RoomOf(HWND label, const std::string& utf8) {
  TextRoom room;
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  room.line_height = metrics.tmHeight;
  room.ascent = metrics.tmAscent;
  size_t start = 0;
  while (start <= utf8.size()) {
    size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    wchar_t wide[256];
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data() + start, static_cast<int>(end - start), wide, 256);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide, units, &size);
    room.width = std::max(room.width, static_cast<int>(size.cx));
    ++room.lines;
    start = end + 1;
  }
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  return room;
}

// The refusals as a user sees them: each path typed, the page painted as
// the window's own loop paints it (nothing asks for a repaint), a picture
// of the window taken from the screen, and in it each refusal's text whole
// (its text pixels as wide as the text and, for two lines, as high as both)
// and the drive lines of the path typed: none for a path without a drive.
TEST_F(DestinationPageTest, EachRefusalIsShownWholeOnTheScreen) {
  tree_.Write("file.txt", "x");
  const struct {
    const char* picture;
    std::string path;
    uint64_t free_bytes;
    const char* status;
    const char* space;  // the second drive line, "" for none
  } cases[] = {
      {"wizard_destination_no_drive.png", "D:\\dest", kRequiredBytes + 1, "Please choose a hard drive",
       "Target drive could not be found or is not\nan internal hard drive."},
      // Typed after the drive that was not found: its lines go too.
      {"wizard_destination_relative.png", "t\\dest", kRequiredBytes + 1, "Drive letter is missing", ""},
      {"wizard_destination_file.png", tree_.root() + "\\file.txt", kRequiredBytes + 1,
       "Destination must be a directory!", nullptr},
      {"wizard_destination_small_drive.png", "C:\\t\\dest", kRequiredBytes, "Please choose a larger hard drive",
       "Available memory: 5.000 bytes"},
  };
  main_ns::T_DestinationPage* page = ShowPage();
  ASSERT_NE(nullptr, page);
  window_->Show();
  const HWND window = window_->GetHwnd();
  ASSERT_NE(nullptr, window);
  auto pump = [] {
    for (int round = 0; round < 5; ++round) {
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
      Sleep(40);
    }
  };
  pump();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FakeDrives::free_bytes = c.free_bytes;
    Type(page, c.path);
    pump();
    intui_gui::testing_support::Capture capture;
    ASSERT_TRUE(intui_gui::testing_support::SaveClientPng(window, ResultPicture(c.picture), &capture));
    ASSERT_FALSE(NextEnabled());
    EXPECT_EQ(c.status, std::string(page->StatusText()));

    const HWND status = page->StatusLabel()->GetHwnd();
    const ShownLabel shown = LookAt(capture, window, status);
    const TextRoom room = RoomOf(status, c.status);
    EXPECT_TRUE(shown.visible);
    EXPECT_GE(shown.box_width, room.width);
    // Every letter of the one line: the text pixels span nearly the text's
    // width (its first and last letters' side bearings aside).
    EXPECT_GE(shown.ink_width, room.width * 9 / 10) << "the status text is cut or missing";

    if (c.space == nullptr) continue;
    EXPECT_EQ(c.space, std::string(page->SpaceText()));
    const HWND space = page->SpaceLabel()->GetHwnd();
    const ShownLabel space_shown = LookAt(capture, window, space);
    if (*c.space == '\0') {
      EXPECT_EQ("", std::string(page->DriveText()));
      EXPECT_EQ(0, space_shown.ink_width) << "the drive lines of another path";
      EXPECT_EQ(0, LookAt(capture, window, page->DriveLabel()->GetHwnd()).ink_width);
      continue;
    }
    const TextRoom space_room = RoomOf(space, c.space);
    EXPECT_GE(space_shown.box_height, space_room.lines * space_room.line_height);
    EXPECT_GE(space_shown.ink_width, space_room.width * 9 / 10);
    // Both lines, neither cut at its top nor at its bottom.
    EXPECT_GE(space_shown.ink_height, (space_room.lines - 1) * space_room.line_height + space_room.ascent / 2)
        << "the drive lines are cut";
  }
  window_->Hide();
}

}  // namespace
}  // namespace setup_ns
