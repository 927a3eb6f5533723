// Path parts with "|" alternatives and "$" variables, through the DLL. Each
// test works in a base of its own, so that its "env" node is the only one.
#include <string>

#include "gtest/gtest.h"
#include "veltra/veltra.h"

namespace {

class ExpressionsTest : public testing::Test {
 protected:
  void SetUp() override {
    base_ = Veltra_AllocBase();
    ASSERT_NE(base_, nullptr);
    top_ = Veltra_AllocIterator_b(base_);
    ASSERT_NE(top_, nullptr);
    for (const char* dir : {"x", "y", "y/z", "a", "env"}) {
      ASSERT_EQ(Veltra_MakeDir_tps(top_, nullptr, dir), 1) << dir;
    }
  }
  void TearDown() override {
    Veltra_Free_t(top_);
    Veltra_Free_b(base_);
  }

  void SetText(const char* text, const char* value) {
    ASSERT_EQ(Veltra_SetCString_tpss(top_, nullptr, text, value), 1) << text;
  }

  // The absolute path the text leads to, or "<code N>" with the last error.
  std::string Where(const char* text) {
    char buffer[256];
    if (Veltra_ReadName_tpsiisi(top_, nullptr, text, 0, -1, buffer, sizeof buffer) != 1) {
      return "<code " + std::to_string(Veltra_LastError()) + ">";
    }
    return buffer;
  }

  Veltra_Base base_ = nullptr;
  Veltra_Iterator top_ = nullptr;
};

TEST_F(ExpressionsTest, AlternativesAndVariables) {
  SetText("env/v", "a");
  SetText("env/two", "y/z");
  SetText("env/self", "$self");
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {"x|y/z", "/y/z"},    // x exists, x/z does not
      {"nope|x", "/x"},
      {"$v", "/a"},
      {"${two}", "/y/z"},
      {"$self", "<code 3>"},     // refers back to itself
      {"$missing", "<code 3>"},  // no such variable: no node, not the current one
      {"x|nope/z", "<code 3>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Where(c.text), c.where) << c.text;

  EXPECT_EQ(Veltra_MakeDir_tps(top_, nullptr, "$v/made"), 1);
  EXPECT_EQ(Where("a/made"), "/a/made");
  EXPECT_EQ(Veltra_MakeDir_tps(top_, nullptr, "$missing/made"), 0);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_NOT_FOUND);
}

}  // namespace
