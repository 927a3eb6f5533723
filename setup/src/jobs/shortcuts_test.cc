/*
 * Runs the shortcut jobs against the fixture's file tree and checks the links, the uninstall
 * records and the protocol. SetUp points the folder variables into the tree, a test queues jobs
 * through the Add functions, and RunAllJobs executes them. ReadLinkFile then loads the resulting
 * link with the shell's own COM object. The last test needs no jobs: it feeds codes to
 * ReportShellExecuteError and collects the requester's text.
 */
#include "setup/shortcuts.h"

#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "base/env.h"
#include "testing/copy_test_util.h"

namespace setup_ns {
namespace {

struct ReadBack {
  std::string path;
  std::string working_folder;
};

// Reads a link through the system's own link object, not through our
// writer: its wide interface, the texts given back in the system code page.
bool ReadLinkFile(const std::string& link_file, ReadBack* out) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return false;
  IPersistFile* file = nullptr;
  // The query hands out a second reference, so both the file interface and the link itself are
  // released below.
  bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
  if (ok) {
    wchar_t wide[MAX_PATH];
    // IPersistFile::Load takes wide paths only, hence the conversion from the system code page.
    MultiByteToWideChar(CP_ACP, 0, link_file.c_str(), -1, wide, MAX_PATH);
    wchar_t text[MAX_PATH] = L"";
    char narrow[MAX_PATH * 2];
    // SLGP_RAWPATH asks for the path as stored, with any environment variables left unexpanded. If
    // loading or reading fails, text stays as it was initialised and the function answers false.
    ok = SUCCEEDED(file->Load(wide, STGM_READ)) && SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH));
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof(narrow), nullptr, nullptr);
    out->path = narrow;
    // Emptied so that a failing GetWorkingDirectory shows up as an empty folder and not as the
    // path read before.
    text[0] = L'\0';
    link->GetWorkingDirectory(text, MAX_PATH);
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof(narrow), nullptr, nullptr);
    out->working_folder = narrow;
    file->Release();
  }
  link->Release();
  return ok;
}

// The job list outlives a single test, so it is emptied both before and after each one. COM is
// initialised in SetUp because ReadLinkFile creates a COM object.
class ShortcutsTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    IDL_CoInitializeOnce();
    FreeJobList();
    // The start menu folder comes in two parts that the code joins: "menu" and "Korval\Mirelanta"
    // give "menu\Korval\Mirelanta". None of the link folders is created here, so the jobs have to
    // make them.
    const struct {
      int32_t id;
      std::string text;
    } folders[] = {
        {kVarSrcAppPath, tree_.Path("source")},        {kVarDstEnterAppPath, tree_.Path("Program Files\\Mirelanta")},
        {kVarSysUsrStartmenuPath, tree_.Path("menu")}, {kVarStartmenuEnterPath, "Korval\\Mirelanta"},
        {kVarSysUsrDesktopPath, tree_.Path("desk")},   {kVarStartmenuAppName, "Mirelanta 1.0"},
        {kVarDesktopAppName, "Mirelanta"},             {kVarKickstartExeName, "mirelanta.exe"},
    };
    for (const auto& folder : folders) SetVariableText(folder.id, folder.text.c_str(), kCodePageSystem);
    // Only the install folder gets a launcher. The source stays without one, which the first test
    // relies on for its empty job list.
    tree_.Write("Program Files\\Mirelanta\\mirelanta.exe", "MZ");
  }
  void TearDown() override {
    FreeJobList();
    CopyTest::TearDown();
  }
  // An empty list counts as failure, so a test cannot pass because nothing was queued.
  bool RunAllJobs() {
    bool ok = CountJobs() > 0;
    // RunJob stands left of "&& ok" so that the remaining jobs still run after one has failed.
    for (int32_t i = 0; i < CountJobs(); ++i) ok = RunJob(*GetJob(*app_, i)) && ok;
    return ok;
  }
  bool Exists(const std::string& relative) {
    return GetFileAttributesA(tree_.Path(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
};

TEST_F(ShortcutsTest, LauncherItemsPointIntoTheInstallFolderAndAreRecorded) {
  // Without the launcher in the source folder no job is added.
  AddStartmenuAppItemJob(*app_);
  AddDesktopAppItemJob(*app_);
  EXPECT_EQ(0, CountJobs());

  tree_.Write("source\\mirelanta.exe", "MZ");
  AddStartmenuAppItemJob(*app_);
  AddDesktopAppItemJob(*app_);
  ASSERT_EQ(2, CountJobs());
  ASSERT_TRUE(RunAllJobs());

  const std::string menu_link = tree_.Path("menu\\Korval\\Mirelanta\\Mirelanta 1.0.lnk");
  const std::string desk_link = tree_.Path("desk\\Mirelanta.lnk");
  for (const std::string& link : {menu_link, desk_link}) {
    ReadBack back;
    ASSERT_TRUE(ReadLinkFile(link, &back)) << link;
    // Windows paths ignore case, and the shell may give one back in another case than it was
    // written.
    EXPECT_EQ(0, lstrcmpiA(tree_.Path("Program Files\\Mirelanta\\mirelanta.exe").c_str(), back.path.c_str()))
        << back.path;
    EXPECT_EQ(0, lstrcmpiA(tree_.Path("Program Files\\Mirelanta").c_str(), back.working_folder.c_str()))
        << back.working_folder;
  }
  // The records come back sorted, so "desk" precedes "menu" although the start menu job was queued
  // first.
  EXPECT_EQ((std::vector<std::string>{desk_link, menu_link}), SortedRecords());
}

// One queued job is run three times with changed variables between the runs: dry, for real, and
// with a desktop folder that cannot be made. This works because the callback's variable references
// are expanded at run time.
TEST_F(ShortcutsTest, WebTargetKeepsItsTextAndDryRunChangesNothing) {
  SetVariableText(kVarShortcutViewName1, "Maker's page", kCodePageSystem);
  SetVariableText(kVarShortcutPath1, "HTTP://www.example.com/a//b", kCodePageSystem);
  SetVariableText(kVarShortcutAttr1, "d", kCodePageSystem);

  SetVariableNumber(kVarDoModify, 0);
  AddShortcut1Jobs(*app_, "");
  // The attribute is "d" alone, so only the desktop job exists.
  ASSERT_EQ(1, CountJobs());
  ASSERT_TRUE(RunAllJobs());
  // The dry run must not even make the link's folder.
  EXPECT_FALSE(Exists("desk"));
  EXPECT_EQ("<unset>", Records());
  EXPECT_NE(std::string::npos,
            Protocol().find("DRY link \"" + tree_.Path("desk\\Maker's page") + "\" -> \"HTTP://www.example.com/a//b\""))
      << Protocol();

  SetVariableNumber(kVarDoModify, 1);
  ASSERT_TRUE(RunAllJobs());
  const std::string link = tree_.Path("desk\\Maker's page.lnk");
  // The web address reached the link unchanged (the dry run above shows the
  // text handed over); the link object itself files it its own way.
  EXPECT_TRUE(Exists("desk\\Maker's page.lnk"));
  EXPECT_EQ(link, Records());
  // A link to a folder that cannot be made is logged and does not fail the job.
  tree_.Write("blocked", "a file where a folder should be");
  SetVariableText(kVarSysUsrDesktopPath, tree_.Path("blocked\\desk").c_str(), kCodePageSystem);
  EXPECT_TRUE(RunAllJobs());
  EXPECT_NE(std::string::npos, Protocol().find("Cannot create dir " + tree_.Path("blocked")));
}

TEST_F(ShortcutsTest, HelpItemFallsBackToTheEnglishManual) {
  SetVariableText(kVarHelpFolder, "al", kCodePageSystem);
  SetVariableText(kVarHelpFile, "mirelanta-help.chm", kCodePageSystem);
  SetVariableText(93, "Manual", kCodePageSystem);
  // Set through the switch, so the result does not depend on the language of the machine running
  // the test.
  Switches().language_code = 49;  // German
  AddHelpItemJob(*app_);
  EXPECT_EQ(0, CountJobs());  // no manual in the source

  tree_.Write("source\\al\\english-default\\mirelanta-help.chm", "chm");
  AddHelpItemJob(*app_);
  ASSERT_EQ(1, CountJobs());
  ASSERT_TRUE(RunAllJobs());
  const std::string link = tree_.Path("menu\\Korval\\Mirelanta\\Manual.lnk");
  ReadBack back;
  ASSERT_TRUE(ReadLinkFile(link, &back));
  // The manual exists only in the source, yet the link names its place in the install folder; the
  // link is written without the target being there.
  EXPECT_EQ(0, lstrcmpiA(tree_.Path("Program Files\\Mirelanta\\al\\english-default\\mirelanta-help.chm").c_str(),
                         back.path.c_str()))
      << back.path;
  EXPECT_EQ(link, Records());

  // The user's language wins where the manual has it.
  tree_.Write("source\\al\\german-default\\mirelanta-help.chm", "chm");
  T_String full_path;
  T_String relative_folder;
  // Both manuals are in the source now, so this checks the order of the search and not just the
  // fallback.
  ASSERT_TRUE(FindHelpFile(*app_, &full_path, &relative_folder));
  EXPECT_EQ(tree_.Path("source\\al\\german-default\\mirelanta-help.chm"), Text(full_path));
  // The help folder stays a variable reference here, while the full path above is expanded.
  EXPECT_EQ("%k91\\german-default", Text(relative_folder));
}

TEST_F(ShortcutsTest, ShellStartFailuresShowTheSystemsText) {
  // One code with a text of its own, one up to 32 without, and one above 32, which means success.
  const struct {
    int32_t code;
    const char* shown;  // null: no requester
  } cases[] = {
      {2, "2: The specified file was not found."},
      {7, "7: Unknown error"},
      {42, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<std::string> texts;
    int32_t answer;
    {
      // The texts are fetched while the answerer still exists; the block ends it before the
      // checks.
      BoxAnswerer answerer;
      answer = ReportShellExecuteError(*app_, "C:\\gone\\x.exe", c.code);
      texts = answerer.Texts();
    }
    if (c.shown == nullptr) {
      EXPECT_EQ(0, answer);
      EXPECT_TRUE(texts.empty()) << c.code;
      continue;
    }
    EXPECT_EQ(1, answer);
    // Has to stop the test on failure, as the lines below read texts[0].
    ASSERT_EQ(1u, texts.size()) << c.code;
    EXPECT_NE(std::string::npos, texts[0].find("C:\\gone\\x.exe")) << texts[0];
    EXPECT_NE(std::string::npos, texts[0].find(c.shown)) << texts[0];
  }
}

}  // namespace
}  // namespace setup_ns
