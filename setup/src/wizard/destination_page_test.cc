#include "setup/destination_page.h"

#include <string>

#include "setup/destination.h"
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
  EXPECT_FALSE(ChooseSilentDestination(*app_));
}

}  // namespace
}  // namespace setup_ns
