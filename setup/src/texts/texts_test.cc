/*
 * Checks that the setup picks the right language and that each language's tables are complete and
 * fit the English ones. Many tests share one path: reset the switches, read a command line with
 * LAGID, set the default variables, call SelectSetupTexts, then read the stored texts back with
 * VariableText. The English texts serve as the yardstick for ids, conversions and references.
 * Stored texts and switches carry over from one selection to the next, so each round starts with a
 * reset. The last test goes further and draws letters, to see whether the wizard's fonts can show
 * them.
 */
#include "setup/texts.h"

#include <windows.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/registry.h"
#include "gui/font.h"
#include "testing/setup_run.h"
#include "testing/setup_test_util.h"

namespace setup_ns {
namespace {

constexpr char kKorvalKey[] = "Software\\Korval";

// Sets HKCU "Software\Korval" "language.id" for the test and puts back what
// stood there.
class LanguageIdValue {
 public:
  explicit LanguageIdValue(int32_t value) {
    // The old number has to be read before the write below replaces it; the result also records
    // whether there was one at all.
    had_value_ = IDL_RegisteryReadNumber(REGROOT_CURRENT_USER, kKorvalKey, "language.id", &old_) != 0;
    IDL_RegisteryWriteDirectNumber(REGROOT_CURRENT_USER, kKorvalKey, "language.id", value);
  }
  ~LanguageIdValue() {
    if (had_value_) {
      IDL_RegisteryWriteDirectNumber(REGROOT_CURRENT_USER, kKorvalKey, "language.id", old_);
    } else {
      // With no earlier value, the name is removed instead of being set to 0, so that a value
      // missing before the test is missing again after it.
      IDL_RegisteryRemoveValue(REGROOT_CURRENT_USER, kKorvalKey, "language.id");
    }
  }

 private:
  bool had_value_ = false;
  // Meaningful only while had_value_ is true.
  int32_t old_ = 0;
};

// The argument-taking conversions of a text ("%s", "%#s", "%LD", "%0.1f", ...)
// whole and in order, and apart from them its "%k" references, which a
// translation may place anywhere but must keep.
struct Conversions {
  std::vector<std::string> arguments;
  // A multiset, so that repeats count: a text naming "%k63" twice does not match a translation
  // naming it once.
  std::multiset<std::string> references;
};

// Walks the text once and sorts each "%" sequence into one of the two lists. "%k63: %#s (100%%)"
// gives the reference "%k63" and the argument "%#s"; the "%%" stands for a plain percent sign and
// is left out.
Conversions ConversionsOf(const std::string& text) {
  Conversions found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    size_t end = i + 1;
    if (end < text.size() && text[end] == '%') {
      // Moves onto the second "%", so that it is not taken for the start of a new conversion.
      i = end;
      continue;
    }
    if (end < text.size() && text[end] == 'k') {
      // The first step passes the "k" itself, the further ones its digits. For "%k63" at position
      // 0, end stops at 4 and the reference is the four characters before it.
      do ++end;
      while (end < text.size() && isdigit(static_cast<unsigned char>(text[end])));
      found.references.insert(text.substr(i, end - i));
      // The loop's own increment then lands on the first character after the reference, which may
      // itself be a "%".
      i = end - 1;
      continue;
    }
    while (end < text.size() && strchr("#-0123456789.*lLw", text[end]) != nullptr) ++end;
    // After flags, width, precision and length, end stands on the conversion letter, which belongs
    // to the result. In "%0.1f" it is 4, so five characters are taken. A text that breaks off
    // earlier gives a shorter piece, as substr stops at the end of the text.
    found.arguments.push_back(text.substr(i, end + 1 - i));
    i = end;
  }
  return found;
}

// Has Windows count the wide characters without storing them; with MB_ERR_INVALID_CHARS a bad
// sequence gives 0. The empty text is answered beforehand, because the call also returns 0 for a
// length of 0.
bool IsValidUtf8(const std::string& text) {
  return text.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                             nullptr, 0) > 0;
}

// Also reports an id that occurs twice in the table, as the insert then fails. The check is not
// fatal, so the remaining rows are still gathered.
std::set<int32_t> IdsOf(const TextTable& table) {
  std::set<int32_t> ids;
  for (size_t i = 0; i < table.count; ++i) EXPECT_TRUE(ids.insert(table.rows[i].id).second) << table.rows[i].id;
  return ids;
}

std::set<int32_t> EnglishIds(std::initializer_list<const TextTable*> tables) {
  std::set<int32_t> ids;
  for (const TextTable* table : tables) {
    const std::set<int32_t> more = IdsOf(*table);
    ids.insert(more.begin(), more.end());
  }
  return ids;
}

// Asks for the English text directly, whatever language is selected at the moment, so it can be
// compared with VariableText after any selection.
std::string EnglishOf(int32_t id) {
  T_String text;
  EXPECT_TRUE(EnglishText(id, &text)) << id;
  return text.c_str();
}

// 44, English, is among them although it has no tables of its own; the tests treat it as the base
// case.
constexpr LanguageCode kTableLanguages[] = {44, 49, 33, 39, 34, 31, 351, 1003, 1004, 48};

using TextsTest = SetupTest;

TEST_F(TextsTest, EveryEnglishTextIsSetByteForByte) {
  SetWizardTexts(44);
  // The job texts are stored in a separate step, as SetWizardTexts is not relied on here to bring
  // them.
  StoreTextTable(EnglishJobTexts());
  for (const TextTable* table : {&EnglishWizardTexts(), &EnglishJobTexts()}) {
    for (size_t i = 0; i < table->count; ++i) {
      SCOPED_TRACE(table->rows[i].id);
      ASSERT_NE(nullptr, VariableText(table->rows[i].id));
      EXPECT_NE("", std::string(VariableText(table->rows[i].id)));
    }
  }
  EXPECT_EQ(79u, EnglishWizardTexts().count);  // with the write-protect notice, 149, and the path too long, 150
  // 165 to 212 are 48 ids; three further notices make 51. A new English job text has to raise this
  // number and needs a row in each language's job table.
  EXPECT_EQ(51u, EnglishJobTexts().count);  // 165-212 with the uninstall notices and the one of a second run
  struct Case {
    int32_t id;
    const char* text;
  };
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
  // A find result of 0 means that the text begins with these words; the rest is left unchecked.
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
  // The three answers are independent of each other: Polish has its own texts but the English help
  // folder, while Russian has a help folder and no texts of its own.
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
  // The name of an unknown code includes the system language id, so that id is fixed here to make
  // the expected "[0x41d]" hold on any machine.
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
  // LAGID wins over the registry value, as the third row shows. 0x0C0A counts as Spanish because
  // the low ten bits of a Windows language id hold the primary language, here 0x0A. Code 77 is
  // kept as the choice even though the texts fall back to English.
  const Case cases[] = {
      {0x041D, "", 46, "Using english language [swedish is system-language]\n"},
      {0x0407, "", 49, "Using german language [german is system-language]\n"},
      {0x041D, "LAGID 49", 49, "Using german language [german is system-language]\n"},
      {0x0C0A, "", 34, "Using spain language [spain is system-language]\n"},  // a sub-language of Spanish
      {0x041D, "LAGID 77", 77, "Using english language [unknown-language [77][0x41d] is system-language]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LanguageIdValue value(c.language_id);
    ResetSwitches();
    ReadArgsAndCommandLine(c.lagid);
    EXPECT_EQ(c.code, GetLanguageCode());
    // The protocol keeps growing over the rounds, so its length is noted first and only what
    // SelectSetupTexts appends is compared.
    const size_t before = Protocol().size();
    SelectSetupTexts();
    EXPECT_EQ(c.line, Protocol().substr(before));
  }
}

TEST_F(TextsTest, GivenTextsSurviveTheTables) {
  for (LanguageCode code : kTableLanguages) {
    SCOPED_TRACE(code);
    ResetSwitches();
    // The title comes from the command line before defaults and tables are applied, so either of
    // the two later steps could overwrite it; neither may.
    ReadArgsAndCommandLine(("UPDATEWELCOMETITLE \"My Update\" LAGID " + std::to_string(code)).c_str());
    SetDefaultVariables();
    SelectSetupTexts();
    EXPECT_EQ("My Update", std::string(VariableText(kVarWelcomeUpdateTitle)));
    if (code == 49) {  // its neighbour, not given, is German
      EXPECT_EQ(0u, std::string(VariableText(kVarWelcomeUpdateInfo)).find("Ein Produkt von Korval.\n\n"));
    }
  }
}

}  // namespace
}  // namespace setup_ns

namespace setup_ns {
namespace {

// Runs the default and language steps as the driver does, for LAGID `code`.
void SelectLanguage(LanguageCode code) {
  ResetSwitches();
  ReadArgsAndCommandLine(("LAGID " + std::to_string(code)).c_str());
  // The defaults come first, so that the language's tables are laid over them and not the other
  // way round.
  SetDefaultVariables();
  SelectSetupTexts();
}

TEST_F(TextsTest, EveryLanguageSetsEveryTextWithTheEnglishConversions) {
  const std::set<int32_t> english_ids =
      EnglishIds({&EnglishWizardTexts(), &EnglishJobTexts(), &EnglishCodecTexts()});
  for (LanguageCode code : kTableLanguages) {
    SCOPED_TRACE(LanguageName(code));
    SelectLanguage(code);
    for (int32_t id : english_ids) {
      SCOPED_TRACE(id);
      const std::string english = EnglishOf(id);
      const char* stored = VariableText(id);
      // Checked for null before the std::string is built from it, as that would be undefined for a
      // null pointer. ASSERT ends the test here, where EXPECT would run on.
      ASSERT_NE(nullptr, stored);
      const std::string text = stored;
      EXPECT_NE("", text);
      EXPECT_TRUE(IsValidUtf8(text)) << text;
      const Conversions want = ConversionsOf(english);
      const Conversions got = ConversionsOf(text);
      // Arguments are compared in order, because a formatting call hands them over by position: a
      // "%d" and a "%s" that changed places would read the wrong ones.
      EXPECT_EQ(want.arguments, got.arguments) << text;
      EXPECT_EQ(want.references, got.references) << text;
      if (code == 44) EXPECT_EQ(english, text);
    }
    if (code == 44) continue;
    // The language's own texts are in force, not the English base.
    for (int32_t id : {3, 8, 120, 134, 165, 168}) EXPECT_NE(EnglishOf(id), std::string(VariableText(id))) << id;
  }
}

TEST_F(TextsTest, EachTableCoversEveryEnglishIdItself) {
  // Only the wizard table has an English base under it, so the job table
  // must hold every job text; the wizard table holds every one too, so that
  // no English sentence appears among translated ones.
  const std::set<int32_t> wizard_ids = IdsOf(EnglishWizardTexts());
  const std::set<int32_t> job_ids = IdsOf(EnglishJobTexts());
  for (LanguageCode code : kTableLanguages) {
    SCOPED_TRACE(code);
    if (code == 44) {
      EXPECT_EQ(nullptr, OwnWizardTexts(code));
      continue;
    }
    ASSERT_NE(nullptr, OwnWizardTexts(code));
    ASSERT_NE(nullptr, OwnJobTexts(code));
    std::set<int32_t> own_wizard;
    for (int32_t id : IdsOf(*OwnWizardTexts(code)))
      if (id < 158 || id > 164) own_wizard.insert(id);
    // Set equality works both ways: a missing row and a row with an id unknown to English both
    // fail. The codec ids were filtered out above, as a language may replace just some of them.
    EXPECT_EQ(wizard_ids, own_wizard);
    EXPECT_EQ(job_ids, IdsOf(*OwnJobTexts(code)));
    // The pages of the extra pack show the install texts through their
    // defaults: no table may store them.
    for (int32_t id : {64, 65, 66, 68, 69, 70}) EXPECT_EQ(0u, own_wizard.count(id)) << id;
  }
}

TEST_F(TextsTest, LanguagesWithoutTablesShowEnglish) {
  const std::set<int32_t> ids = EnglishIds({&EnglishWizardTexts(), &EnglishJobTexts(), &EnglishCodecTexts()});
  for (LanguageCode code : {46, 1005, 1006}) {
    SCOPED_TRACE(code);
    // Without this step, texts left over from an earlier selection could go unnoticed, since the
    // variables might hold English already.
    SelectLanguage(49);  // German first: every text must be put back
    SelectLanguage(code);
    EXPECT_EQ(nullptr, OwnJobTexts(code));
    for (int32_t id : ids) EXPECT_EQ(EnglishOf(id), std::string(VariableText(id))) << id;
  }
}

TEST_F(TextsTest, CodecAndExtraPackTextsPerLanguage) {
  // The codec ids whose text differs from English, per language. 164 is in none of the sets, so it
  // has to stay English everywhere.
  const std::map<LanguageCode, std::set<int32_t>> replaced = {
      {44, {}},
      {49, {158, 159, 160, 161, 162, 163}},
      {33, {158, 159, 160, 161, 162, 163}},
      {39, {158, 162, 163}},
      {34, {158, 162, 163}},
      {31, {158, 162, 163}},
      {351, {158, 162, 163}},
      {48, {158, 162, 163}},
      {1003, {162, 163}},
      {1004, {162, 163}},
  };
  for (const auto& [code, ids] : replaced) {
    SCOPED_TRACE(code);
    SelectLanguage(code);
    for (int32_t id = 158; id <= 164; ++id) {
      const bool own = ids.count(id) != 0;
      // Fails in both directions. For 34, the texts 158, 162 and 163 must differ from English,
      // while 159, 160, 161 and 164 must equal it. The left side is a std::string, so contents are
      // compared, not pointers.
      EXPECT_EQ(own, EnglishOf(id) != VariableText(id)) << id << ": " << VariableText(id);
    }
    if (const TextTable* wizard = OwnWizardTexts(code)) {
      std::set<int32_t> codec;
      for (int32_t id : IdsOf(*wizard))
        if (id >= 158 && id <= 164) codec.insert(id);
      EXPECT_EQ(ids, codec);
    }
    const std::pair<int32_t, const char*> defaults[] = {{64, "%k3"}, {65, "%k7"}, {66, "%k20"},
                                                        {68, "%k35"}, {69, "%k36"}, {70, "%k37"}};
    for (const auto& [id, text] : defaults) EXPECT_EQ(text, std::string(VariableText(id))) << id;
    // Text 67 is each table's own finish text, not the default "%k21".
    const std::string finish = VariableText(67);
    EXPECT_NE("%k21", finish);
    EXPECT_NE(std::string::npos, finish.find("Dostrava")) << finish;
    if (code != 44) EXPECT_NE(EnglishOf(67), finish);
  }
}

TEST_F(TextsTest, SourceCodePagesBecomeUtf8) {
  struct Case {
    LanguageCode code;
    int32_t id;
    const char* utf8;
  };
  // The expected values are UTF-8 whatever the table's source was: the letter U+00FC is the one
  // byte \xfc in Windows-1252 and \xc3\xbc here, and U+0105 is \xc4\x85.
  const Case cases[] = {
      {49, 135, "<< Zur\xc3\xbc" "ck"},                       // Windows-1252 source
      {33, 130, "La destination doit \xc3\xaatre un dossier !"},
      {48, 123, "Przegl\xc4\x85" "daj"},                       // UTF-8 source
      {1003, 123, "\xe5\x8f\x82\xe7\x85\xa7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    SelectLanguage(c.code);
    EXPECT_EQ(c.utf8, std::string(VariableText(c.id)));
  }
}

}  // namespace
}  // namespace setup_ns

namespace setup_ns {
namespace {

// One letter as `font` draws it, black on white.
std::vector<COLORREF> DrawLetter(HDC dc, HFONT font, wchar_t letter) {
  constexpr int kSize = 32;
  RECT box{0, 0, kSize, kSize};
  // The bitmap is shared by all letters, so it is painted white first; otherwise the previous
  // letter would remain under the new one.
  FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ old_font = SelectObject(dc, font);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 2, 2, &letter, 1);
  // Puts the earlier font back, so that the caller's font does not stay selected in the DC.
  SelectObject(dc, old_font);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) pixels.push_back(GetPixel(dc, x, y));
  return pixels;
}

bool Blank(const std::vector<COLORREF>& pixels) {
  for (COLORREF pixel : pixels)
    if (pixel != RGB(255, 255, 255)) return false;
  return true;
}

// The wizard pages draw their texts with the toolkit's plain and bold fonts.
// A font without a language's letters draws the same box (or question mark,
// or nothing) for each, so two different letters of the texts must give two
// different, non-blank pictures. Wine's dialog fonts hold no Japanese or
// Chinese letters: this passes only where the prefix links them to a CJK font.
TEST_F(TextsTest, JapaneseChineseAndPolishLettersShowTheirGlyphs) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC, because a fresh memory DC holds a monochrome bitmap and one made to
  // match it would be monochrome too.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 32);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  for (LanguageCode code : {1003, 1004, 48}) {
    SCOPED_TRACE(code);
    SelectLanguage(code);
    std::vector<wchar_t> letters;
    // Collects the first two different characters beyond ASCII from texts 120 to 139 and stops as
    // soon as it has both.
    for (int32_t id = 120; id <= 139 && letters.size() < 2; ++id) {
      wchar_t wide[512] = {};
      MultiByteToWideChar(CP_UTF8, 0, VariableText(id), -1, wide, 512);
      for (const wchar_t* p = wide; *p != 0 && letters.size() < 2; ++p)
        if (*p > 0x7F && (letters.empty() || letters[0] != *p)) letters.push_back(*p);
    }
    ASSERT_EQ(2u, letters.size());
    for (intui_gui::IDC_NativeFont* font : {intui_gui::FontPlain(), intui_gui::FontBold()}) {
      const std::vector<COLORREF> first = DrawLetter(dc, font->GetFont(), letters[0]);
      const std::vector<COLORREF> second = DrawLetter(dc, font->GetFont(), letters[1]);
      EXPECT_FALSE(Blank(first)) << "nothing drawn for U+" << std::hex << static_cast<int>(letters[0]);
      EXPECT_NE(first, second) << "one picture for U+" << std::hex << static_cast<int>(letters[0]) << " and U+"
                               << static_cast<int>(letters[1]);
    }
  }
  // The old bitmap goes back first, since a bitmap should not be deleted while it is selected into
  // a DC. The screen DC came from GetDC and is therefore released, while the created one is
  // deleted.
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace
}  // namespace setup_ns
