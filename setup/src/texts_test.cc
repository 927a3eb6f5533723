/*
 * Checks the setup's text tables, the names and help folders of its languages, and how a language
 * is chosen. Texts are first stored by SetWizardTexts, StoreTextTable or SelectSetupTexts and then
 * read back by id through VariableText, so each test has to store before it reads. The language
 * comes from two inputs, the registry value "language.id" and the switch LAGID on the command
 * line. LanguageIdValue sets the first for as long as it lives, and ReadArgsAndCommandLine
 * supplies the second.
 */
#include "setup/texts.h"

#include <string>

#include "base/registry.h"
#include "setup_test_util.h"

namespace setup_ns {
namespace {

constexpr char kKorvalKey[] = "Software\\Korval";

// Sets HKCU "Software\Korval" "language.id" for the test and puts back what
// stood there.
class LanguageIdValue {
 public:
  explicit LanguageIdValue(int32_t value) {
    // Whether a value existed is kept apart from the number itself, since a stored 0 and a missing
    // value have to be put back differently.
    had_value_ = IDL_RegisteryReadNumber(REGROOT_CURRENT_USER, kKorvalKey, "language.id", &old_) != 0;
    IDL_RegisteryWriteDirectNumber(REGROOT_CURRENT_USER, kKorvalKey, "language.id", value);
  }
  // Runs at the end of the scope, also when a failed ASSERT leaves the test early, so the user's
  // own setting comes back in both cases.
  ~LanguageIdValue() {
    if (had_value_) {
      IDL_RegisteryWriteDirectNumber(REGROOT_CURRENT_USER, kKorvalKey, "language.id", old_);
    } else {
      IDL_RegisteryRemoveValue(REGROOT_CURRENT_USER, kKorvalKey, "language.id");
    }
  }

 private:
  bool had_value_ = false;
  int32_t old_ = 0;
};

using TextsTest = SetupTest;

TEST_F(TextsTest, EveryEnglishTextIsSetByteForByte) {
  // 44 is English, as the table in LanguageRows has it. The job texts are a second table and need
  // a store of their own.
  SetWizardTexts(44);
  StoreTextTable(EnglishJobTexts());
  for (const TextTable* table : {&EnglishWizardTexts(), &EnglishJobTexts()}) {
    for (size_t i = 0; i < table->count; ++i) {
      SCOPED_TRACE(table->rows[i].id);
      // ASSERT rather than EXPECT: the next line builds a std::string from the pointer, which must
      // not be null.
      ASSERT_NE(nullptr, VariableText(table->rows[i].id));
      EXPECT_NE("", std::string(VariableText(table->rows[i].id)));
    }
  }
  // Adding or removing a row in either table means changing these counts too.
  EXPECT_EQ(78u, EnglishWizardTexts().count);  // with the write-protect notice, 149
  EXPECT_EQ(48u, EnglishJobTexts().count);
  struct Case {
    int32_t id;
    const char* text;
  };
  // Samples compared in full, while the loop above only asks that a text is not empty. Blanks at
  // the ends count, as after "product" in 2 and before "(total" in 142. Placeholders such as %k63
  // are expected unexpanded, so VariableText has to return the stored text as it is.
  const Case cases[] = {
      {2, "Install %k63 - a Korval product "},
      {67, "%k63 installation completed.\nTo familiarise yourself with the program, we recommend working\nthrough "
           "the tutorial. \nTo find specific definitions\nplease use the integrated help function within the "
           "program.\n\nWe hope you have great-success with Dostrava!\n\nYour Korval team!"},
      {105, "Processing\n\n %#s \n\nthe following error has occurred:\n\n+++ %s (%d) +++\n%s"},
      {142, "   (total: %0.1f minutes)"},
      {202, "complete, quit"},
      {205, "log on as DirectX Media component.\n(Sony Vegas)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, std::string(VariableText(c.id)));
  // Position 0 means that the text begins with these lines; a text without them gives npos and
  // fails. What follows them is not compared.
  EXPECT_EQ(0u, std::string(VariableText(167)).find("The software can only be updated after\na full installation.\n\n"));
  EXPECT_EQ(0u, std::string(VariableText(203)).find("The expansion %k63 needs a\ncomplete %k1-Installation.\n\n"));
}

TEST_F(TextsTest, LanguageRows) {
  struct Case {
    LanguageCode code;
    const char* name;
    const char* help;
    bool own;
  };
  // The columns do not follow from each other: Polish has its own texts but the English help
  // folder, Russian has a help folder "ru" but no texts of its own.
  const Case cases[] = {
      {1004, "chinese", "chinese-default", true},  {49, "german", "german-default", true},
      {44, "english", "english-default", false},   {34, "spain", "spanish-default", true},
      {358, "finnish", "english-default", false},  {39, "italiano", "italian-default", true},
      {31, "nederlands", "dutch-default", true},   {48, "polish", "english-default", true},
      {1006, "russian", "ru", false},              {46, "swedish", "english-default", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(std::string(c.name), LanguageName(c.code));
    EXPECT_EQ(std::string(c.help), HelpLanguageFolderName(c.code));
    EXPECT_EQ(c.own, HasOwnTexts(c.code));
  }
  // Needs a name to live until the end of the test; a temporary would restore the registry at
  // once. The name of an unknown language shows the code in decimal and this value in hex: 77 and
  // 0x041D give "[77][0x41d]".
  LanguageIdValue swedish(0x041D);
  EXPECT_EQ("unknown-language [77][0x41d]", std::string(LanguageName(77)));
  EXPECT_EQ("english-default", std::string(HelpLanguageFolderName(77)));
}

TEST_F(TextsTest, LanguageChoiceAndItsProtocolLine) {
  struct Case {
    int32_t language_id;  // HKCU "language.id"; 0: none
    const char* lagid;    // command line
    LanguageCode code;
    const char* line;
  };
  // LAGID wins over the registry: with 0x041D stored, "LAGID 49" still gives German. A language
  // without its own texts keeps its code, such as 46, while the protocol line reports English as
  // the one used.
  const Case cases[] = {
      {0x041D, "", 46, "Using english language [swedish is system-language]\n"},
      {0x0407, "", 49, "Using german language [german is system-language]\n"},
      {0x041D, "LAGID 49", 49, "Using german language [german is system-language]\n"},
      {0x0C0A, "", 34, "Using spain language [spain is system-language]\n"},  // a sub-language of Spanish
      {0x041D, "LAGID 77", 77, "Using english language [unknown-language [77][0x41d] is system-language]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Made anew for each row and destroyed at the end of the loop body, so each row saves and
    // restores the user's value and not that of the row before.
    LanguageIdValue value(c.language_id);
    // Clears the switches of the row before: the fourth row gives no LAGID and must not meet the
    // 49 of the third.
    ResetSwitches();
    ReadArgsAndCommandLine(c.lagid);
    EXPECT_EQ(c.code, GetLanguageCode());
    // Only what SelectSetupTexts appends is compared, so it has to write exactly this one line.
    const size_t before = Protocol().size();
    SelectSetupTexts();
    EXPECT_EQ(c.line, Protocol().substr(before));
  }
}

TEST_F(TextsTest, GivenTextsSurviveTheTables) {
  // The command line is read first, because the test is about the title outliving both later
  // steps, the defaults and the text tables. The info text is not given and is expected in its
  // English wording even with LAGID 49.
  ReadArgsAndCommandLine("UPDATEWELCOMETITLE \"My Update\" LAGID 49");
  SetDefaultVariables();
  SelectSetupTexts();
  EXPECT_EQ("My Update", std::string(VariableText(kVarWelcomeUpdateTitle)));
  EXPECT_EQ("A Korval product.\n\nThis routine will add or update parts of %k63\non your computer.\nClick NEXT to "
            "start the update.\nYou can click CANCEL if you do not want to make any changes to\n%k63 at this time.",
            std::string(VariableText(kVarWelcomeUpdateInfo)));
}

}  // namespace
}  // namespace setup_ns
