#include "core/kept_parent.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/containers.h"
#include "values/scalar_nodes.h"
#include "veltra/testing/differential.h"
#include "veltra/testing/library_fixture.h"

namespace database {
namespace {

using KeptParentTest = LibraryFixture;

std::vector<std::string> ChildNames(const char* dir) {
  std::vector<std::string> names;
  Veltra_Iterator inside = Veltra_AllocIterator_tps(nullptr, nullptr, dir);
  EXPECT_NE(inside, nullptr);
  for (int more = Veltra_Begin_t(inside); more; more = Veltra_Next_t(inside)) {
    char name[64] = {};
    Veltra_ReadName_tpssi(inside, nullptr, nullptr, name, sizeof name);
    names.push_back(name);
  }
  Veltra_Free_t(inside);
  return names;
}

// The sets that fill a new dir append their names without looking them up.
// A child that came into the dir some other way, between two of them and
// without an export call (so the dir is still the kept parent), ends that:
// a set of the same name then writes it instead of adding it again.
TEST_F(KeptParentTest, AFillEndsWhenTheDirChangedBehindIt) {
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/kp"), 1);
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/kp/d"), 1);
  ASSERT_EQ(Veltra_Set32Bit_tpsi(nullptr, nullptr, "/kp/d/a", 1), 1);

  T_Root::KeptParent& kept = Root()->LastSetParent();
  ASSERT_TRUE(kept.inside);
  ASSERT_NE(kept.fill, 0u);
  AtomRef name(NewFreeAtom("b"));
  ASSERT_EQ(kept.inside->Insert(name.Get(), NewIntNode(5), false), kErrNone);

  ASSERT_EQ(Veltra_Set32Bit_tpsi(nullptr, nullptr, "/kp/d/b", 2), 1);
  ASSERT_EQ(Veltra_Set32Bit_tpsi(nullptr, nullptr, "/kp/d/c", 3), 1);
  EXPECT_EQ(ChildNames("/kp/d"), (std::vector<std::string>{"a", "b", "c"}));
  int value = 0;
  EXPECT_EQ(Veltra_Read32Bit_tpsi(nullptr, nullptr, "/kp/d/b", &value), 1);
  EXPECT_EQ(value, 2);
}

// A set by a text that ends in a separator names the child before it; the
// leading text kept from it must not be that child's name.
TEST_F(KeptParentTest, ATextEndingInASeparatorKeepsNoParentUnderItsLastName) {
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/p"), 1);
  ASSERT_EQ(Veltra_Set32Bit_tpsi(nullptr, nullptr, "/p/k/", 1), 1);
  EXPECT_EQ(Veltra_Set32Bit_tpsi(nullptr, nullptr, "/p/k/x", 2), 0) << "k is a value";
  EXPECT_EQ(Veltra_LastError(), 4);
  EXPECT_EQ(ChildNames("/p"), (std::vector<std::string>{"k"}));
}

// An alternative before the last part is tried with the parts after it: a
// set writes the value where the whole text leads, not into the first
// alternative that exists.
TEST_F(KeptParentTest, ASetThroughAnAlternativeWritesWhereTheWholeTextLeads) {
  ASSERT_EQ(Veltra_MakeDirTree_tps(nullptr, nullptr, "/p/a"), 1);
  ASSERT_EQ(Veltra_MakeDirTree_tps(nullptr, nullptr, "/p/b"), 1);
  ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/p/b/k", 1), 1);
  ASSERT_EQ(Veltra_Set32Bit_tpsi(nullptr, nullptr, "/p/a|b/k", 5), 1);
  int value = 0;
  EXPECT_EQ(Veltra_Read32Bit_tpsi(nullptr, nullptr, "/p/b/k", &value), 1);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(ChildNames("/p/a"), (std::vector<std::string>{}));
}

// The same random sets and makes by path texts from the root go through the
// kept parents (and the fill of new dirs), and through path objects, which
// take the plain way; results and trees must be the same after every step.
// The long form is run by hand as veltra/testing/differential.h says.
class KeptParentDifferential {
 public:
  explicit KeptParentDifferential(uint32_t seed) : random_(seed) {}

  struct Step {
    int kind;
    std::string text;
    int value;
  };
  enum Kind { kMakeDir, kSet32, kSetString, kSet64, kSetFloat, kSet1, kMake32, kMakeString, kWrite32, kRemove, kMakeLink };

  std::vector<Step> Steps(uint32_t count) {
    std::vector<Step> steps;
    std::string before = "/T/x";
    for (uint32_t i = 0; i < count; ++i) {
      const int kind = Kind(Below(100));
      // Mostly the leading text of the step before (what a kept parent
      // serves), or the text before and one more name (into the dir it
      // made, or below whatever it named), byte for byte.
      const uint32_t pick = Below(100);
      const bool made_dir = !steps.empty() && steps.back().kind == kMakeDir;
      std::string text;
      if (pick < 15 || Depth(before) > 4) {
        text = RandomText();
      } else if (pick < 30 || (made_dir && pick < 80)) {
        text = before;
        if (!IsSeparator(text.back())) text += Separator();
        text += Name();
      } else {
        text = before.substr(0, LeadingLength(before)) + Name();
      }
      if (Below(100) < 10) text += Separator();
      steps.push_back(Step{kind, text, int(Below(1000))});
      before = text;
    }
    return steps;
  }

  // Runs a step by its text (null path) or by a path object made from the
  // text; the answer and the last error.
  static std::pair<int, int> Run(const Step& step, bool by_path_object) {
    Veltra_Path path = by_path_object ? Veltra_AllocPath_ps(nullptr, step.text.c_str()) : nullptr;
    const char* text = by_path_object ? nullptr : step.text.c_str();
    const std::string value = "v" + std::to_string(step.value);
    int answer = 0;
    switch (step.kind) {
      case kMakeDir: answer = Veltra_MakeDir_tps(nullptr, path, text); break;
      case kSet32: answer = Veltra_Set32Bit_tpsi(nullptr, path, text, step.value); break;
      case kSetString: answer = Veltra_SetCString_tpss(nullptr, path, text, value.c_str()); break;
      case kSet64: answer = Veltra_Set64Bit_tpsq(nullptr, path, text, int64_t{step.value} << 33); break;
      case kSetFloat: answer = Veltra_SetFloat_tpsf(nullptr, path, text, step.value / 4.0); break;
      case kSet1: answer = Veltra_Set1Bit_tpsi(nullptr, path, text, step.value & 1); break;
      case kMake32: answer = Veltra_Make32Bit_tpsi(nullptr, path, text, step.value); break;
      case kMakeString: answer = Veltra_MakeString_tpss(nullptr, path, text, value.c_str()); break;
      case kWrite32: answer = Veltra_Write32Bit_tpsi(nullptr, path, text, step.value); break;
      case kRemove: answer = Veltra_Remove_tpsi(nullptr, path, text, 1); break;
      case kMakeLink: {
        // A set by a text through a link is not walked name by name.
        static const char* const targets[] = {"/T/a", "/T/b/k", "../a", "x", "/T"};
        answer = Veltra_MakeLink_tpsps(nullptr, path, text, nullptr, targets[step.value % 5]);
        break;
      }
    }
    const int error = Veltra_LastError();
    if (path != nullptr) Veltra_Free_p(path);  // an export call, even for null
    return {answer, error};
  }

 private:
  uint32_t Below(uint32_t n) { return uint32_t(random_() % n); }

  static int Kind(uint32_t percent) {
    static const int kinds[] = {kMakeDir, kMakeDir, kMakeDir, kMakeDir, kSet32, kSet32, kSet32, kSet32, kSetString,
                                kSetString, kSet64, kSetFloat, kSet1, kMake32, kMake32, kMakeString,
                                kMakeString, kWrite32, kRemove, kMakeLink};
    return kinds[percent % 20];
  }

  std::string Name() {
    // Plain names mostly; the rest are the forms a walk treats its own way.
    static const char* const plain[] = {"a", "b", "c", "k", "x", "y", "long_name_of_a_value"};
    static const char* const odd[] = {"c:", ".", "..", "a|b", "$v", "a:b"};
    if (Below(100) < 90) return plain[Below(7)];
    return odd[Below(6)];
  }

  static bool IsSeparator(char c) { return c == '/' || c == '\\'; }

  static int Depth(const std::string& text) {
    int depth = 0;
    for (size_t i = 1; i < text.size(); ++i) depth += IsSeparator(text[i]) && !IsSeparator(text[i - 1]);
    return depth;
  }

  static size_t LeadingLength(const std::string& text) {
    const size_t last = text.find_last_of("/\\");
    return last == std::string::npos ? 0 : last + 1;
  }

  const char* Separator() {
    static const char* const separators[] = {"/", "/", "/", "/", "/", "/", "\\", "//"};
    return separators[Below(8)];
  }

  // One to three names below the top dir, the top part after a root, a
  // backslash (from the root too) or a doubled separator, separators of
  // every form between.
  std::string RandomText() {
    static const char* const starts[] = {"/", "/", "/", "/", "/", "/", "\\", "//"};
    std::string text = std::string(starts[Below(8)]) + "T";
    const uint32_t depth = 1 + Below(3);
    for (uint32_t i = 0; i < depth; ++i) text += Separator() + Name();
    return text;
  }

  std::mt19937 random_;
};

TEST_F(KeptParentTest, DifferentialAgainstPathObjects) {
  const differential::Runs runs = differential::RunsOf(6, 400);
  for (uint32_t seed = runs.first_seed; seed < runs.first_seed + runs.seeds; ++seed) {
    const std::vector<KeptParentDifferential::Step> steps = KeptParentDifferential(seed).Steps(runs.steps);
    struct Outcome {
      std::pair<int, int> answer;
      stream_test::Bytes tree;
    };
    std::vector<Outcome> fast;
    differential::RestartLibrary();
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/T"), 1);
    for (const auto& step : steps) {
      // Nothing but the step itself may call an export here.
      const std::pair<int, int> answer = KeptParentDifferential::Run(step, false);
      fast.push_back({answer, differential::SavedTree()});
    }
    differential::RestartLibrary();
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/T"), 1);
    for (size_t i = 0; i < steps.size(); ++i) {
      const std::pair<int, int> answer = KeptParentDifferential::Run(steps[i], true);
      const bool same = answer == fast[i].answer && differential::SavedTree() == fast[i].tree;
      if (!same) {
        std::ostringstream history;
        for (size_t j = i >= 8 ? i - 8 : 0; j <= i; ++j) {
          history << "  " << j << ": kind " << steps[j].kind << " " << steps[j].text << "\n";
        }
        ADD_FAILURE() << "seed " << seed << " step " << i << ": by text " << fast[i].answer.first << "/"
                      << fast[i].answer.second << ", by path object " << answer.first << "/" << answer.second
                      << (answer == fast[i].answer ? " (trees differ)" : "") << "\n"
                      << history.str();
        break;
      }
    }
  }
}

}  // namespace
}  // namespace database
