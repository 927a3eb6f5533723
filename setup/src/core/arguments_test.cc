/*
 * Tests how arguments from "ops.txt", a script and a command line end up in the setup variables
 * and switches. Each test writes its files into a temporary folder, reads them together with a
 * command line given as text, and then checks variables, switches, the current folder or the
 * protocol. Variables and switches keep their values between reads, so loops over several cases
 * reset what they check.
 */
#include "setup/arguments.h"

#include <string>

#include "testing/setup_test_util.h"

namespace setup_ns {
namespace {

class ArgumentsTest : public SetupTest {
 protected:
  // Reads "ops.txt" (when given) and the command line from the test's folder.
  bool Read(const char* ops, const char* command_line) {
    // With null an "ops.txt" from an earlier call stays on disk and is read again.
    if (ops != nullptr) tree_.Write("ops.txt", ops);
    return ReadArgsAndCommandLine(command_line);
  }
};

TEST_F(ArgumentsTest, TemplateHoldsTheKeywordsInOrder) {
  const std::string text = ArgumentTemplate();
  EXPECT_EQ(0u, text.find("SCRIPT/K,APPSIZE/K/N,DRY/S,DIR/K,SPCP/S,UNINSTALL/S,INSTALL/S,UPDATE/S,PAGE/K/N,"));
  // The tail is 26 characters: 12 for the first item, the comma, and 13 for the last.
  EXPECT_EQ("MAGIXDELUX/S,EdiusMinVer/N", text.substr(text.size() - 26));
  // Must change with each keyword added or removed. The two checks above only see the ends of the
  // list.
  EXPECT_EQ(59, kArgumentCount);
}

TEST_F(ArgumentsTest, ModesAndTheirSources) {
  struct Case {
    const char* ops;
    const char* command_line;
    int32_t mode;
  };
  // The expected mode follows the fixed order of the modes in ApplyArgs, so "EXTRAPACK INSTALL"
  // stays an extra pack although INSTALL is written last.
  const Case cases[] = {
      {nullptr, "", kModeNotChosen},
      {nullptr, "UNINSTALL UPDATE", kModeUpdate},
      {nullptr, "EXTRAPACK INSTALL", kModeExtraPack},
      {nullptr, "UPDATE UNINSTALL INSTALL", kModeUpdate},
      // The command line comes last and wins over "ops.txt".
      {"INSTALL\n", "UNINSTALL", kModeUninstall},
      {"UPDATE\n", "", kModeUpdate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_line);
    // A line without a mode leaves the variable alone, so the mode of the previous case would show
    // through.
    SetVariableNumber(kVarInstallMode, 0);
    // Read does not delete the file when a case has none.
    DeleteFileA(tree_.Path("ops.txt").c_str());
    Read(c.ops, c.command_line);
    EXPECT_EQ(c.mode, VariableNumber(kVarInstallMode));
  }
}

TEST_F(ArgumentsTest, ShortcutLettersSwitchOnAndOff) {
  struct Case {
    const char* command_line;
    bool desktop, startmenu, help;
  };
  const Case cases[] = {
      {"", true, true, true},
      {"ShortcutAttr0 sd", true, true, false},
      {"ShortcutAttr0 m", false, false, true},
      {"ShortcutAttr0 \"\"", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_line);
    // The row without ShortcutAttr0 expects the defaults, so letters from another row must not
    // remain.
    ResetSwitches();
    Read(nullptr, c.command_line);
    EXPECT_EQ(c.desktop, Switches().desktop_item);
    EXPECT_EQ(c.startmenu, Switches().startmenu_item);
    EXPECT_EQ(c.help, Switches().help_item);
  }
}

TEST_F(ArgumentsTest, AllHostSetsAndCopyApplication) {
  for (const char* keyword : {"ALLPLUGS", "ALLPKT"}) {
    SCOPED_TRACE(keyword);
    ResetSwitches();
    Read(nullptr, keyword);
    const SetupSwitches& on = Switches();
    for (bool host : {on.premiere, on.after_effects, on.corel, on.rex_edit, on.edius, on.ofx_hosts,
                      on.pinnacle_studio, on.avid_xpress, on.magix, on.cyberlink})
      EXPECT_TRUE(host);
    // These two have keywords of their own and are not among the hosts that the collective
    // keywords switch on.
    EXPECT_FALSE(on.pinnacle_edition);
    EXPECT_FALSE(on.movie_maker);
    // Copying the application is the one thing that ALLPKT adds to ALLPLUGS.
    EXPECT_EQ(std::string(keyword) == "ALLPKT", on.copy_app_files);
  }
}

// Splits the arguments over file and line to show that both add up, and uses both the blank and
// the equals sign before a value. The product name needs a system code page in which 0xE9 is é,
// such as 1252.
TEST_F(ArgumentsTest, NumbersSwitchesAndTexts) {
  Read("DRY\nNO3DCHECK\nENABLEUNDO\nPAGE 4\nAPPSIZE=0x100\n", "LAGID 49 EdiusMinVer=6 PRODUCTNAME \"Caf\xE9 Pro\" SILENT");
  EXPECT_EQ(0, VariableNumber(kVarDoModify));
  EXPECT_EQ(1, VariableNumber(kVarKeepUndo));
  // The number was given as 0x100, so hexadecimal values are accepted.
  EXPECT_EQ(256, VariableNumber(kVarDstAppSize));
  EXPECT_FALSE(Switches().check_3d);
  EXPECT_TRUE(Switches().silent);
  EXPECT_EQ(4, Switches().first_page);
  EXPECT_EQ(49, Switches().language_code);
  EXPECT_EQ(6, Switches().edius_min_version);
  // Texts are read in the system code page, stored as UTF-8 and marked given.
  EXPECT_EQ("Caf\xC3\xA9 Pro", std::string(VariableText(kVarViewProductName)));
  EXPECT_TRUE(IsVariableGiven(kVarViewProductName));
  EXPECT_FALSE(IsVariableGiven(kVarProductName));
  // Without ShortcutAttr1, variable 79 gets its default, unmarked.
  EXPECT_EQ("s,d,m", std::string(VariableText(kVarShortcutAttr1)));
  EXPECT_FALSE(IsVariableGiven(kVarShortcutAttr1));
}

TEST_F(ArgumentsTest, UnparsableCommandLineKeepsTheArgsFile) {
  // A bad value, an installer's switch of another kind, an unknown keyword,
  // a keyword without its value: nothing of the line applies, the answer
  // says so and the protocol names the word and the line.
  const struct {
    const char* line;
    const char* reason;
  } cases[] = {
      {"PRODUCTNAME Other DRY=YES", "\"DRY\" with a value other than ON, OFF, TOGGLE or a digit in "},
      {"INSTALL SILENT /S", "unknown word \"/S\" in "},
      {"INSTALL SILENT NOSUCHKEYWORD", "unknown word \"NOSUCHKEYWORD\" in "},
      {"INSTALL SILENT PATHVERSION", "\"PATHVERSION\" without its value in "},
      {"INSTALL DIR", "\"DIR\" without its value in "},
  };
  for (const auto& c : cases) {
    const char* line = c.line;
    SCOPED_TRACE(line);
    // Set to values that the bad line would change if any part of it were applied, for example DRY
    // or INSTALL.
    SetVariableNumber(kVarDoModify, 1);
    SetVariableNumber(kVarInstallMode, kModeNotChosen);
    ResetSwitches();
    EXPECT_FALSE(Read("PRODUCTNAME \"From File\"\nPATHVERSION 2.0\n", line));
    // In the first case "PRODUCTNAME Other" stands before the bad word and is valid by itself. The
    // name from the file survives, so a line is applied whole or not at all.
    EXPECT_EQ("From File", std::string(VariableText(kVarViewProductName)));
    EXPECT_EQ("2.0", std::string(VariableText(kVarPathVersion)));
    EXPECT_EQ(1, VariableNumber(kVarDoModify));
    EXPECT_EQ(kModeNotChosen, VariableNumber(kVarInstallMode));
    EXPECT_FALSE(Switches().silent);
    EXPECT_NE(std::string::npos,
              Protocol().find("Bad command line: " + std::string(c.reason) + "\"" + std::string(line) + "\"\n"))
        << Protocol();
  }
  // The counterpart: well-formed lines with the same keywords are accepted.
  EXPECT_TRUE(Read(nullptr, "INSTALL DRY"));
  // An empty value given as such is a value (an empty ShortcutAttr0 turns
  // every item off).
  EXPECT_TRUE(Read(nullptr, "INSTALL ShortcutAttr0 \"\""));
  EXPECT_FALSE(Switches().desktop_item);
}

// Each value shows one step of the order. PATHVERSION goes from 1 in "ops.txt" to 2 in the script,
// and PRODUCTVERSION from 2.0 in the script to 3.0 on the line.
TEST_F(ArgumentsTest, ScriptIsReadBeforeTheCommandLineAndOnlyFromIt) {
  tree_.Write("script.txt", "PRODUCTVERSION 2.0\nPATHVERSION 2\nSCRIPT other.txt\n");
  tree_.Write("other.txt", "MAINNAME Wrong\n");
  Read("SCRIPT other.txt\nPATHVERSION 1\n", "SCRIPT script.txt PRODUCTVERSION 3.0");
  EXPECT_EQ("3.0", std::string(VariableText(kVarProductVersion)));
  EXPECT_EQ("2", std::string(VariableText(kVarPathVersion)));
  // Only "other.txt" sets this name. Both "ops.txt" and "script.txt" ask for that file, so null
  // proves that neither request was followed.
  EXPECT_EQ(nullptr, VariableText(kVarProductName));
  const std::string protocol = Protocol();
  EXPECT_NE(std::string::npos, protocol.find("Read Args-File \"ops.txt\"\n"));
  EXPECT_NE(std::string::npos, protocol.find("Read Args-File \"script.txt\"\n"));
}

// The line names the missing script first, and the argument after it must still apply.
TEST_F(ArgumentsTest, MissingScriptIsAnErrorLineAndSkipped) {
  Read(nullptr, "SCRIPT missing.txt PRODUCTVERSION 3.0");
  EXPECT_EQ("3.0", std::string(VariableText(kVarProductVersion)));
  EXPECT_NE(std::string::npos, Protocol().find("Cannot read args from missing.txt\n"));
}

TEST_F(ArgumentsTest, DirChangesTheCurrentFolderAtOnce) {
  const std::string folder = tree_.MakeDir("elsewhere");
  // The quotes keep a folder path with blanks together as one value.
  Read(nullptr, ("DIR \"" + folder + "\"").c_str());
  char current[MAX_PATH];
  GetCurrentDirectoryA(sizeof(current), current);
  EXPECT_EQ(folder, std::string(current));
}

}  // namespace
}  // namespace setup_ns
