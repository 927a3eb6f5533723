// Test support: each test works below a directory of its own at the top of
// the library's one tree, made fresh and removed with everything in it.
#ifndef VELTRA_TESTING_TREE_FIXTURE_H_
#define VELTRA_TESTING_TREE_FIXTURE_H_

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "veltra/veltra.h"

class TreeFixture : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    top_ = std::string("/") + info->test_suite_name() + "." + info->name();
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, top_.c_str()), 1) << top_;
    home_ = Veltra_AllocIterator_tps(nullptr, nullptr, top_.c_str());
    ASSERT_NE(home_, nullptr);
  }
  void TearDown() override {
    Veltra_Free_t(home_);
    EXPECT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, top_.c_str(), 1), 1);
  }

  // Names of the children of the addressed container, in order.
  std::vector<std::string> Children(const char* text) {
    std::vector<std::string> names;
    Veltra_Iterator it = Veltra_AllocIterator_tps(home_, nullptr, text);
    if (it == nullptr) return {"<no iterator>"};
    for (int more = Veltra_Begin_t(it); more; more = Veltra_Next_t(it)) names.push_back(Name(it));
    Veltra_Free_t(it);
    return names;
  }

  // The name of the iterator's current child.
  static std::string Name(Veltra_Iterator it, const char* text = nullptr) {
    char buffer[256];
    if (Veltra_ReadName_tpssi(it, nullptr, text, buffer, sizeof buffer) != 1) return "<no name>";
    return buffer;
  }

  // The absolute path of the addressed node.
  std::string PathOf(Veltra_Iterator it, const char* text) {
    char buffer[512];
    if (Veltra_ReadName_tpsiisi(it, nullptr, text, 0, -1, buffer, sizeof buffer) != 1) {
      return "<no path>";
    }
    return buffer;
  }

  void MakeDirs(std::initializer_list<const char*> texts) {
    for (const char* text : texts) ASSERT_EQ(Veltra_MakeDir_tps(home_, nullptr, text), 1) << text;
  }

  std::string top_;
  Veltra_Iterator home_ = nullptr;
};

using Names = std::vector<std::string>;

#endif  // VELTRA_TESTING_TREE_FIXTURE_H_
