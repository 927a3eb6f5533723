#include "setup/variables.h"

#include <windows.h>

#include <string>

#include "base/paths.h"
#include "setup/texts.h"
#include "testing/setup_test_util.h"

namespace setup_ns {
namespace {

std::string Year() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return std::to_string(now.wYear);
}

class VariablesTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    SetVariableText(kVarProductName, "Mirelanta", kCodePageUtf8);
    SetVariableText(kVarViewProductName, "%k1", kCodePageUtf8);
    SetVariableText(kVarSrcAppPath, "current", kCodePageUtf8);
    SetVariableText(kVarKickstartExeName, "Mirelanta.exe", kCodePageUtf8);
  }
};

TEST_F(VariablesTest, ExpansionTable) {
  SetVariableText(200, "x%k200", kCodePageUtf8);
  SetVariableText(201, "%k202", kCodePageUtf8);
  SetVariableText(202, "%k201", kCodePageUtf8);
  struct Case {
    const char* text;
    std::string expanded;
  };
  const Case cases[] = {
      {"plain text", "plain text"},
      {"%k0|%k266|%k|%K2", "|||"},
      {"%K1", Year()},
      {"%k63 %k5", "Mirelanta "},  // two levels deep; an empty variable
      {"%k18\\%k26", "current\\Mirelanta.exe"},  // digits end at the first non-digit
      {"%k0063", "Mirelanta"},
      // "%%" limits the text to one pass, which turns it into one '%'.
      {"100%% %k1", "100% Mirelanta"},
      {"100%% %k63", "100% %k1"},
      // A cycle stops after 18 passes with what the last pass produced.
      {"%k200", std::string(18, 'x') + "%k200"},
      {"%k201", "%k201"},
      // Without arguments nothing else is a conversion: copied as written.
      {"%s%d%n%y %X %#S 50%", "%s%d%n%y %X %#S 50%"},
      {"C:\\Data %X\\%k1", "C:\\Data %X\\Mirelanta"},
      {"%ws %*d %-5k1", "%ws %*d %-5k1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expanded, Text(ExpandVariables(c.text)));
  }
  EXPECT_EQ("", Text(ExpandVariables(nullptr)));
}

TEST_F(VariablesTest, VarRefIsTheTextThatExpandsToTheVariable) {
  EXPECT_EQ("%k19", VarRef(kVarDstEnterAppPath));
  EXPECT_EQ("%k1", VarRef(kVarProductName));
  EXPECT_EQ("current\\Mirelanta.exe",
            Text(ExpandVariables(JoinPath(VarRef(kVarSrcAppPath), VarRef(kVarKickstartExeName)).c_str())));
}

TEST_F(VariablesTest, GivenProductNameWithConversionsComesThroughLiterally) {
  SetVariableText(kVarViewProductName, "%s%d%n%y", kCodePageSystem, true);
  EXPECT_EQ("%s%d%n%y", Variable(kVarViewProductName));
  SetVariableText(kVarProductAndVersion, "%k63 64bit [%k60]", kCodePageUtf8);
  SetVariableText(kVarProductVersion, "4.0.288", kCodePageUtf8);
  EXPECT_EQ("%s%d%n%y 64bit [4.0.288]", Variable(kVarProductAndVersion));
}

TEST_F(VariablesTest, VariablesAreStoredAsUtf8AndReadBackInTheSystemCodePage) {
  SetVariableText(110, "caf\xE9", kCodePage1252);
  EXPECT_EQ(kCodePageUtf8, VariableCodePage(110));
  EXPECT_EQ("caf\xC3\xA9", std::string(VariableText(110)));
  EXPECT_EQ("caf\xC3\xA9", Variable(110));
  // The prefix runs with code page 1252 as its system code page.
  EXPECT_EQ("caf\xE9", Text(GetVariableAnsi(110)));
  SetVariableText(111, "%k110!", kCodePageUtf8);
  EXPECT_EQ("caf\xE9!", Text(GetVariableAnsi(111)));
}

TEST_F(VariablesTest, OutOfRangeIdsReadEmptyAndWritesAreDropped) {
  for (int32_t id : {0, -1, 266, 100000}) {
    SCOPED_TRACE(id);
    SetVariableText(id, "x", kCodePageUtf8, true);
    SetVariableNumber(id, 5);
    SetVariableFormatted(id, "y");
    EXPECT_EQ(nullptr, VariableText(id));
    EXPECT_EQ(0, VariableNumber(id));
    EXPECT_FALSE(IsVariableGiven(id));
    EXPECT_EQ("", Variable(id));
  }
  EXPECT_EQ("**wrong**", Text(FormatVariableText(0, 7)));
  EXPECT_EQ("**NULL**", Text(FormatVariableText(150)));
}

TEST_F(VariablesTest, FormatSetupTextConversions) {
  SetVariableText(kVarLanguageCode, "gb", kCodePageUtf8);
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      // A variable's text is appended as it stands: one level, no expansion.
      {Text(FormatSetupText("%k1 has %d files in %#s (%k63)", 3, "C:\\x")),
       "Mirelanta has 3 files in \"C:\\x\" (%k1)"},
      {Text(FormatSetupText("[%y] [%y] [%y]", 1, 57, 266)), "[Mirelanta] [gb] []"},
      {Text(FormatSetupText("(c) %K1 %K7.", 0)), "(c) " + Year() + " ."},
      // An unknown conversion appends nothing and takes no argument.
      {Text(FormatSetupText("a%qb%s", "c")), "abc"},
      {Text(FormatSetupText("%DMBytes", 301)), "301MBytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.text);
  SetVariableFormatted(kVarDstAppSize, "%DMBytes", 1234);
  EXPECT_EQ("1.234MBytes", std::string(VariableText(kVarDstAppSize)));
}

// A text given from outside is a format only when it takes the arguments
// that the code passes; otherwise the built-in English text is used.
TEST_F(VariablesTest, FormatVariableTextTrustsGivenTextsOnlyWithTheEnglishArguments) {
  constexpr int32_t kCopyProgress = 102;  // "%s\n%s\n to \n%s\n\n%d files from %d completed"
  StoreTextTable(EnglishWizardTexts());
  struct Case {
    const char* given;  // null: the table's text
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, "a\nb\n to \nc\n\n2 files from 9 completed"},
      {"%s|%s|%s|%d/%d", "a|b|c|2/9"},
      {"%s|%s|%s|%d/%d %k1", "a|b|c|2/9 Mirelanta"},
      // Different kinds or order: the English text, with a warning.
      {"%s %s %s %s %d", "a\nb\n to \nc\n\n2 files from 9 completed"},
      {"%d %d %s %s %s", "a\nb\n to \nc\n\n2 files from 9 completed"},
      {"%s %s %s %d %d %n", "a\nb\n to \nc\n\n2 files from 9 completed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given ? c.given : "table");
    if (c.given) SetVariableText(kCopyProgress, c.given, kCodePageSystem, true);
    EXPECT_EQ(c.expected, Text(FormatVariableText(kCopyProgress, "a", "b", "c", 2, 9)));
  }
  EXPECT_NE(std::string::npos, Protocol().find("Text 102 \"%s %s %s %s %d\" does not take the arguments"));
  // A given text without an English counterpart is only expanded.
  SetVariableText(240, "%s and %k1", kCodePageSystem, true);
  EXPECT_EQ("%s and Mirelanta", Text(FormatVariableText(240, "ignored")));
}

TEST_F(VariablesTest, CutUtf8KeepsWholeCharacters) {
  struct Case {
    std::string text;
    size_t max;
    std::string cut;
  };
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"abcdef", 3, "abc"},
      {"ab\xC3\xA9", 3, "ab"},
      {"ab\xC3\xA9", 4, "ab\xC3\xA9"},
      {"a\xE2\x82\xAC", 3, "a"},
      {"a\xF0\x9F\x8E\xAC" "b", 4, "a"},
      {"a\xF0\x9F\x8E\xAC" "b", 5, "a\xF0\x9F\x8E\xAC"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(c.cut.size(), CutUtf8(&text[0], c.max));
    EXPECT_EQ(c.cut, std::string(text.c_str()));
  }
}

TEST_F(VariablesTest, DefaultsKeepGivenValuesAndFillTheFolders) {
  SetVariableText(kVarProductName, "Given", kCodePageSystem, true);
  SetVariableText(kVarSrcAppPath, nullptr, kCodePageUtf8);
  SetDefaultVariables();
  EXPECT_EQ("Given", Variable(kVarProductName));
  EXPECT_EQ(2, VariableNumber(kVarSidePicture));
  EXPECT_EQ("Korval-Given-1.0", Variable(kVarRegProductName));
  EXPECT_EQ("Korval Given 1.0 (64bit)", Variable(kVarSysProductName));
  EXPECT_EQ("uninstall spcp PATHVERSION \"1.0\" MAINNAME \"Given\"", Variable(kVarUninstallOption));
  EXPECT_EQ("Install-Support :: Given 1.0", Variable(kVarSupportSubject));
  // The table's texts replace the defaults that stood before them.
  EXPECT_EQ(0u, Variable(kVarSupportText).find("\n\nDear Sir/Madam,"));
  EXPECT_EQ("Are you ready to install?", Variable(68));
  EXPECT_EQ(std::string("Copyright \xC2\xA9 2020 Korval."), Variable(kVarRightsNotice).substr(0, 25));
  // Every folder variable names an existing folder of this prefix.
  for (int32_t id : {kVarSysPersonalPath, kVarSysAllAppDataPath, kVarSysUsrAppDataPath, kVarSysAllDocumentsPath,
                     kVarSysUsrDesktopPath, kVarSysUsrStartmenuPath}) {
    SCOPED_TRACE(id);
    const std::string folder = Text(GetVariableAnsi(id));
    ASSERT_NE("", folder);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(folder.c_str())) << folder;
  }
  EXPECT_EQ(Text(UserAppDataFolder()) + "\\Korval\\Given-1.0", Text(ExpandAnsi("%k90\\Korval\\%k89")));
}

}  // namespace
}  // namespace setup_ns
