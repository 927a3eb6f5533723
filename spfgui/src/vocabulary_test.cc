// The vocabulary's tables and lookups, and the titles in the user's
// language through the stand-in language library (the test language
// "deutsch" for the titles).
#include "vocabulary.h"

#include <string>

#include "gtest/gtest.h"
#include "language_text.h"
#include "phrasel/phrasel_controls.h"

namespace spfgui_ns {
namespace {

// Each name goes through both lookups, which also shows that a parameter's name is not taken for a
// group's and the other way round. "rot" is a prefix of a real name and must not match.
TEST(VocabularyTest, NamesMatchWithoutCaseSearchingFromTheTop) {
  const struct {
    const char* name;
    int parameter;
    int group;
  } cases[] = {
      {"rotZ", 2, -1},          {"ROTZ", 2, -1},         {"transXY", 1, -1},   {"dyn", 25, -1},
      {"opacity-blend", 23, -1}, {"MIXER-A", -1, 4},     {"transform-A", -1, 0}, {"overlay-a", -1, 3},
      {"", -1, -1},             {"rot", -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParameterIdByName(c.name), c.parameter) << c.name;
    EXPECT_EQ(GroupIndexByName(c.name), c.group) << c.name;
  }
  EXPECT_EQ(ParameterIdByName(nullptr), -1);
}

TEST(VocabularyTest, LabelsAreCutToTheBufferAndUnknownIdsCopyNothing) {
  char buffer[8];
  // The fill makes untouched bytes visible. With size 5 the text takes bytes 0 to 3 and the
  // terminator byte 4, so byte 5 must still be 'x'.
  memset(buffer, 'x', sizeof(buffer));
  EXPECT_TRUE(ParameterLabel(1, buffer, 5));
  EXPECT_STREQ(buffer, "Sour");
  EXPECT_EQ(buffer[5], 'x');
  char label[64];
  EXPECT_TRUE(ParameterLabel(21, label, sizeof(label)));
  EXPECT_STREQ(label, "only Filter Parameter");
  // The ids just outside 1 to 25, and a negative one, must leave even the first byte alone.
  for (int id : {0, 26, -1}) {
    memset(buffer, 'x', sizeof(buffer));
    EXPECT_FALSE(ParameterLabel(id, buffer, sizeof(buffer))) << id;
    EXPECT_EQ(buffer[0], 'x') << id;
  }
}

TEST(VocabularyTest, PresetsAreFoundByNumberInTableOrder) {
  const PresetRow* first = PresetDefaults(0);
  ASSERT_NE(first, nullptr);
  // 12 stands between 8 and 9: the tenth row.
  EXPECT_EQ(PresetDefaults(12) - first, 9);
  EXPECT_STREQ(PresetDefaults(12)->parameters, "loops");
  EXPECT_EQ(PresetDefaults(9) - first, 10);
  const PresetRow* overlay = PresetDefaults(3);
  EXPECT_STREQ(overlay->group, "overlay-A");
  EXPECT_STREQ(overlay->parameters, "");
  EXPECT_TRUE(overlay->has_level);
  EXPECT_EQ(overlay->level.kind, 8);
  // Presets 0 and 1 are the two rows without a level; has_level tells this, not the zeros in the
  // level itself.
  EXPECT_FALSE(PresetDefaults(0)->has_level);
  EXPECT_FALSE(PresetDefaults(1)->has_level);
  EXPECT_STREQ(PresetDefaults(11)->parameters, "transXY,rotZ,adjustSize");
  EXPECT_EQ(PresetDefaults(20), nullptr);
  EXPECT_EQ(PresetDefaults(-1), nullptr);
}

// Titles in the test language.
class TitleTest : public testing::Test {
 protected:
  // The reload follows the language change so that the titles are fetched in the new language.
  void SetUp() override {
    PhraselTest_SetLanguage("deutsch");
    PhraselTest_Reload();
  }
  // Also clears the text hidden by AMissingTextShowsTheKey, which does not restore it itself;
  // otherwise later tests would depend on the order they run in.
  void TearDown() override {
    PhraselTest_HideText(nullptr, -1, 0);
    PhraselTest_SetLanguage(nullptr);
    PhraselTest_Reload();
  }
};

// Key lookup ignores case, and a near miss such as "#Blurry" keeps its "#". The escapes are the
// UTF-8 bytes of one letter, so the test does not depend on the source file's encoding.
TEST_F(TitleTest, StoredKeysShowTheLanguageTextAndOtherTitlesThemselves) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"#Blur", "Unsch\xC3\xA4rfe"},
      {"#blur", "Unsch\xC3\xA4rfe"},
      {"#ROTATION", "Drehung"},
      {"#Eindruck", "Eindruck"},
      {"#Blurry", "#Blurry"},  // no key
      {"Blur", "Blur"},        // no "#"
      {"#", "#"},
      {"", ""},
  };
  for (const auto& c : cases) {
    char buffer[64];
    EXPECT_TRUE(TranslateTitle(c.stored, buffer, sizeof(buffer))) << c.stored;
    EXPECT_STREQ(buffer, c.shown) << c.stored;
  }
  // Starts non-empty so that the "" expected below proves the null case writes the buffer.
  char buffer[8] = "x";
  EXPECT_FALSE(TranslateTitle(nullptr, buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "");
  // Cut to the caller's buffer.
  EXPECT_TRUE(TranslateTitle("#Rotation", buffer, 4));
  EXPECT_STREQ(buffer, "Dre");
}

// Matching a text is stricter than matching a key: "drehung" stays as typed, while "#rotation"
// would be found when shown. The last row checks the cut from 300 to 255.
TEST_F(TitleTest, ATitlesExactTextIsStoredAsItsKey) {
  const struct {
    std::string title;
    std::string stored;
  } cases[] = {
      {"Drehung", "#Rotation"},
      {"drehung", "drehung"},  // other letter case: no title
      {"Unsch\xC3\xA4rfe", "#Blur"},
      {"#Anything", "#Anything"},
      {"Mein Titel", "Mein Titel"},
      {"", ""},
      {std::string(300, 'a'), std::string(255, 'a')},
  };
  for (const auto& c : cases) EXPECT_EQ(StoreTitle(c.title.c_str()), c.stored) << c.title;
  EXPECT_EQ(StoreTitle(nullptr), "");
}

// Preset 11 leads to title 14 and menu text 18, so a mix-up of preset number, title id and text
// number shows here. A refused preset still fills the buffer for the name; for the menu text just
// the result is checked.
TEST_F(TitleTest, PresetNamesAndMenuTexts) {
  char buffer[64];
  EXPECT_TRUE(PresetName(11, buffer, sizeof(buffer)));  // title 14
  EXPECT_STREQ(buffer, "Position");
  EXPECT_TRUE(PresetName(0, buffer, sizeof(buffer)));  // title 2
  EXPECT_STREQ(buffer, "Bildparameter");
  EXPECT_FALSE(PresetName(20, buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "wrong id");
  EXPECT_FALSE(PresetName(-1, buffer, sizeof(buffer)));
  EXPECT_TRUE(PresetMenuText(11, buffer, sizeof(buffer)));  // text 18
  EXPECT_STREQ(buffer, "Transformation/Position");
  EXPECT_TRUE(PresetMenuText(12, buffer, sizeof(buffer)));  // text 19
  EXPECT_STREQ(buffer, "Alpha-Wischen/Welle");
  EXPECT_FALSE(PresetMenuText(20, buffer, sizeof(buffer)));
}

TEST_F(TitleTest, AMissingTextShowsTheKey) {
  // Text 7 belongs to title 8, as text numbers are one below title ids. Title 11 must keep its
  // translation, which shows the fallback works per text.
  PhraselTest_HideText("rz-spfgui/Language", 7, 1);
  EXPECT_EQ(TitleText(8), "Blur");
  EXPECT_EQ(TitleText(11), "Drehung");
  EXPECT_EQ(TitleText(0), "");
  EXPECT_EQ(TitleText(21), "");
}

}  // namespace
}  // namespace spfgui_ns
