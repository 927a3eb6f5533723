// The level combo box: its entries in the test language, the level shown
// for stored settings and the level stored back.
#include "level_combobox.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kcom/tree_holders.h"
#include "language_text.h"
#include "phrasel/phrasel_controls.h"

namespace spfgui_ns {
namespace {

// Every test gets its own settings node and the texts in German, so that the expected entry names
// are fixed; TearDown takes both back.
class LevelComboboxTest : public testing::Test {
 protected:
  void SetUp() override {
    ReleaseLanguageTexts();
    PhraselTest_SetLanguage("deutsch");
    PhraselTest_Reload();
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, kNode), 1);
    settings_.reset(Veltra_AllocIterator_tps(nullptr, nullptr, kNode));
    ASSERT_TRUE(settings_);
  }
  void TearDown() override {
    // The iterator stands on the node, so it is given up before the node is removed.
    settings_.reset();
    Veltra_Remove_tpsi(nullptr, nullptr, kNode, 1);
    PhraselTest_SetLanguage(nullptr);
    PhraselTest_Reload();
    ReleaseLanguageTexts();
  }
  void StoreSettings(int kind, int index) {
    ASSERT_EQ(Veltra_Set32Bit_tpsi(settings_.get(), nullptr, "kind", kind), 1);
    ASSERT_EQ(Veltra_Set32Bit_tpsi(settings_.get(), nullptr, "index", index), 1);
  }
  bool Has(const char* key) {
    int value = 0;
    return Veltra_Read32Bit_tpsi(settings_.get(), nullptr, key, &value) == 1;
  }
  // Starts from -1 and not 0, because 0 is a legal index that a test expects.
  int Read(const char* key) {
    int value = -1;
    Veltra_Read32Bit_tpsi(settings_.get(), nullptr, key, &value);
    return value;
  }
  // Selects a row by its id, not by its position: id 9 is the entry at position 6.
  static void Choose(T_LevelCombobox& combo, int64_t id) {
    intui_gui::IDC_GadgetValue value{};
    value.id = id;
    value.state = 1;
    combo.SetValue(&value);
  }

  static constexpr const char* kNode = "/level-combobox-test";
  kcom::IteratorHolder settings_;
};

TEST_F(LevelComboboxTest, EntriesAreTheNoLevelEntryAndTheTableInTheTestLanguage) {
  T_LevelCombobox combo;
  const struct {
    int64_t id;
    const char* text;
  } kEntries[] = {{0, "Keine Ebene"}, {1, "Ebene 1"}, {2, "Ebene 2"}, {3, "Ebene 3"},
                  {4, "Ebene 4"},     {5, "Ebene 5"}, {9, "Ebene 9"}};
  intui_gui::IDC_EntryList* entries = combo.Entries();
  ASSERT_EQ(entries->Count(), 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries->At(i)->id, kEntries[i].id);
    EXPECT_STREQ(string_text(entries->At(i)->text), kEntries[i].text);
  }
}

TEST_F(LevelComboboxTest, ShowLevelSelectsTheMatchingRowOrNoLevel) {
  // Kind and index decide together: kind 1 has a row for index 0 (id 1) and for index 1 (id 2),
  // while index 2 matches nothing and gives id 0.
  const struct {
    int kind;
    int index;
    int64_t id;
  } kCases[] = {{1, 0, 1}, {1, 1, 2}, {5, 0, 3}, {3, 0, 4}, {7, 0, 5}, {11, 0, 9},
                // kind 8 is a preset's level that the table does not list
                {8, 0, 0}, {1, 2, 0}, {5, 1, 0}};
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.kind * 100 + row.index);
    StoreSettings(row.kind, row.index);
    T_LevelCombobox combo;
    // Another row is chosen first, so that an expected 0 must come from ShowLevel and not from a
    // new combo's state.
    Choose(combo, 4);
    combo.ShowLevel(settings_.get());
    EXPECT_EQ(combo.GetValue()->id, row.id);
  }
  // No keys at all.
  Veltra_Remove_tpsi(settings_.get(), nullptr, "kind", 0);
  // The last case's index, 1, is still stored here; without "kind" it must not select a row.
  T_LevelCombobox combo;
  Choose(combo, 4);
  combo.ShowLevel(settings_.get());
  EXPECT_EQ(combo.GetValue()->id, 0);
}

TEST_F(LevelComboboxTest, StoringNoLevelRemovesBothKeysAndARowWritesItsPair) {
  // Kind 8 has no row, so the combo shows id 0, and storing that removes the unlisted pair instead
  // of keeping it.
  StoreSettings(8, 0);
  T_LevelCombobox combo;
  combo.ShowLevel(settings_.get());
  combo.StoreLevel(settings_.get());
  EXPECT_FALSE(Has("kind"));
  EXPECT_FALSE(Has("index"));
  // Both keys are gone at this point, so StoreLevel has to make them anew.
  Choose(combo, 2);
  combo.StoreLevel(settings_.get());
  EXPECT_EQ(Read("kind"), 1);
  EXPECT_EQ(Read("index"), 1);
  Choose(combo, 9);
  combo.StoreLevel(settings_.get());
  EXPECT_EQ(Read("kind"), 11);
  EXPECT_EQ(Read("index"), 0);
}

}  // namespace
}  // namespace spfgui_ns
