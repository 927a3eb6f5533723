// Makes by a path text take the set's way through the kept parent and the
// fill of a new dir. The same random operations run once through the
// exports and once with every make taken the general way (the make
// inserting at its address, in the same export form); after each step the
// answer, the last error and the whole tree must agree.
//
// The suite runs a few fixed seeds; for a long run by hand set
// VELTRA_MAKE_DIFF_SEEDS (the number of seeds) and VELTRA_MAKE_DIFF_STEPS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/errors.h"
#include "core/export_boundary.h"
#include "core/name_atom.h"
#include "core/root.h"
#include "core/tree_ops.h"
#include "values/scalar_nodes.h"
#include "values/value_request.h"
#include "values/vector_nodes.h"
#include "veltra/testing/test_random.h"
#include "veltra/veltra.h"

namespace database {
namespace {

// The tree below a container as text: names, types, values (a value that
// cannot be read shows its code), containers in braces. Read through the
// nodes themselves: an export call here would end the kept parent.
void Describe(T_ContainerNode& container, std::string& out) {
  for (T_ChildEntry* entry = container.Children().First(); entry != nullptr; entry = entry->next) {
    out += entry->name.Text() != nullptr ? entry->name.Text() : "";
    out += ':';
    out += entry->node->TypeAtom()->Text();
    if (auto* inner = dynamic_cast<T_ContainerNode*>(entry->node)) {
      out += '{';
      Describe(*inner, out);
      out += '}';
    } else {
      T_ContainerPosition at(&container, entry);
      try {
        T_String value = ReadValueAsString(at);
        out += '=';
        out.append(value.c_str());
      } catch (const error_type& error) {
        out += '!' + std::to_string(error.code);
      }
    }
    out += ';';
  }
}

std::string TreeText() {
  std::string out;
  Describe(*static_cast<T_ContainerNode*>(Root()->RootNode()), out);
  return out;
}

using Random = veltra_test::TestRandom;

// Names collide often; the long tail fills a dir past its name index's
// threshold. The odd ones: a parent step, a name taking the separator
// after it, expressions, a part too long for a path.
std::string RandomName(Random& random) {
  static const char* const kOdd[] = {"..", "c:", "a|b", "$v", "."};
  const uint32_t pick = random.Below(100);
  if (pick < 60) return std::string(1, char('a' + random.Below(4)));
  if (pick < 90) return "n" + std::to_string(random.Below(24));
  if (pick < 98) return kOdd[random.Below(5)];
  return std::string(130, 'x');
}

std::string RandomText(Random& random) {
  if (random.Below(40) == 0) return "";
  std::string text = random.Below(3) == 0 ? "/" : "";
  const uint32_t parts = 1 + random.Below(3);
  for (uint32_t i = 0; i < parts; ++i) {
    if (i > 0) text += random.Below(8) == 0 ? "\\" : "/";
    if (i > 0 && random.Below(20) == 0) text += '/';
    // The leading parts mostly name the dirs made at the start.
    const bool dir_name = i + 1 < parts && random.Below(4) != 0;
    text += dir_name ? std::string(1, char('a' + random.Below(4))) : RandomName(random);
  }
  if (random.Below(12) == 0) text += '/';
  return text;
}

// Mostly a text that goes where the one before went: its leading part and
// another name, or one part below it (into what it made), at most four deep.
std::string NextText(Random& random, const std::string& before) {
  const uint32_t pick = random.Below(20);
  if (pick < 3) return RandomText(random);
  const size_t leading = before.find_last_of("/\\") + 1;
  if (pick < 16 || std::count(before.begin(), before.end(), '/') >= 3) {
    return before.substr(0, leading) + RandomName(random);
  }
  return before + "/" + RandomName(random);
}

enum class Way { kExports, kGeneral };

// One export call, or with Way::kGeneral for the makes the general make in
// the export's form. Answers "answer/last error".
std::string Step(Random& random, Way way, std::string& text) {
  text = NextText(random, text);
  const uint32_t op = random.Below(100);
  const char* t = text.c_str();
  const int number = int(random.Below(1000)) - 500;
  auto general_status = [&](auto make) {
    return StatusExport(0, [&](int32_t& status) {
      InsertAtAddress(T_Address{nullptr, nullptr, t}, make(), &status);
      return status == 0 ? 1 : 0;
    });
  };
  auto general_raising = [&](auto make) {
    return RaisingExport(0, [&] {
      InsertAtAddress(T_Address{nullptr, nullptr, t}, make(), nullptr);
      return 1;
    });
  };
  const bool general = way == Way::kGeneral;
  const std::string value = "v" + std::to_string(number);
  const int32_t vector[3] = {number, 1, 2};
  int answer = 0;
  if (op < 12) {
    answer = Veltra_MakeDir_tps(nullptr, nullptr, t);
  } else if (op < 14) {
    answer = Veltra_MakeMultiName_tps(nullptr, nullptr, t);
  } else if (op < 16) {
    answer = Veltra_MakeAnonymous_tps(nullptr, nullptr, t);
  } else if (op < 19) {
    answer = Veltra_MakeLink_tpsps(nullptr, nullptr, t, nullptr, RandomText(random).c_str());
  } else if (op < 24) {
    answer = Veltra_Remove_tpsi(nullptr, nullptr, t, 1);
  } else if (op < 28) {
    answer = Veltra_Set32Bit_tpsi(nullptr, nullptr, t, number);
  } else if (op < 50) {
    answer = general ? general_status([&] { return NewIntNode(number); })
                     : Veltra_Make32Bit_tpsi(nullptr, nullptr, t, number);
  } else if (op < 53) {
    answer = general ? general_status([&] { return NewIntNode(number != 0 ? 1 : 0); })
                     : Veltra_Make1Bit_tpsi(nullptr, nullptr, t, number);
  } else if (op < 56) {
    answer = general ? general_status([&] { return NewQuadNode(int64_t(number) << 33); })
                     : Veltra_Make64Bit_tpsq(nullptr, nullptr, t, int64_t(number) << 33);
  } else if (op < 59) {
    answer = general ? general_status([&] { return NewFloatNode(number / 4.0); })
                     : Veltra_MakeFloat_tpsf(nullptr, nullptr, t, number / 4.0);
  } else if (op < 80) {
    answer = general ? general_status([&] { return NewStringNode(value.c_str()); })
                     : Veltra_MakeString_tpss(nullptr, nullptr, t, value.c_str());
  } else if (op < 85) {
    answer = general ? general_raising([&] { return NewBinNode(value.data(), int32_t(value.size())); })
                     : Veltra_MakeBin_tpssi(nullptr, nullptr, t, value.data(), int(value.size()));
  } else if (op < 90) {
    answer = general ? general_raising([&] { return NewIntVecNode(vector, 3); })
                     : Veltra_MakeIntVec_tpssi(nullptr, nullptr, t, vector, 3);
  } else {
    answer = general ? general_raising([&] { return NewTypeNode("int"); })
                     : Veltra_MakeTypeString_tpsys(nullptr, nullptr, t, nullptr, "int");
  }
  return text + " #" + std::to_string(op) + " -> " + std::to_string(answer) + "/" +
         std::to_string(LastPublicError());
}

// How often a step found a parent kept, and a new dir kept with its fill
// running.
struct Reached {
  int kept = 0;
  int filling = 0;
};

// Each step's call and outcome with the tree after it.
std::vector<std::string> RunSteps(uint32_t seed, int steps, Way way, Reached& reached) {
  EXPECT_EQ(Veltra_Init(), 1);
  std::vector<std::string> record;
  Random random(seed);
  // Dirs two deep for the texts to go into (removals and makes change it).
  for (const char* top : {"a", "b", "c", "d"}) {
    Veltra_MakeDir_tps(nullptr, nullptr, top);
    for (const char* below : {"/a", "/b", "/c", "/d"}) {
      Veltra_MakeDir_tps(nullptr, nullptr, (std::string(top) + below).c_str());
    }
  }
  std::string text;
  for (int i = 0; i < steps; ++i) {
    const T_Root::KeptParent& kept = Root()->LastSetParent();
    if (kept.inside) ++reached.kept;
    if (kept.inside && kept.fill != 0) ++reached.filling;
    std::string step = Step(random, way, text);
    record.push_back(step + "\n  " + TreeText());
  }
  Veltra_Cleanup();
  return record;
}

int FromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

TEST(MakeByPathTest, TheKeptParentMakesWhatTheGeneralMakeMakes) {
  const int seeds = FromEnvironment("VELTRA_MAKE_DIFF_SEEDS", 8);
  const int steps = FromEnvironment("VELTRA_MAKE_DIFF_STEPS", 400);
  Reached reached;
  for (int seed = 1; seed <= seeds; ++seed) {
    const std::vector<std::string> fast = RunSteps(uint32_t(seed), steps, Way::kExports, reached);
    Reached unused;
    const std::vector<std::string> general = RunSteps(uint32_t(seed), steps, Way::kGeneral, unused);
    ASSERT_EQ(fast.size(), general.size());
    for (size_t i = 0; i < fast.size(); ++i) {
      if (fast[i] == general[i]) continue;
      ADD_FAILURE() << "seed " << seed << ", step " << i << ": through the exports\n"
                    << fast[i] << "\nthe general way\n"
                    << general[i];
      break;
    }
  }
  // The operations reach the fast way often enough to try it.
  EXPECT_GT(reached.kept, seeds * steps / 5);
  EXPECT_GT(reached.filling, seeds * steps / 40);
}

// Makes into a dir just made, as a project fills one: a name taken before
// is refused with the general make's code, and the old value stays.
TEST(MakeByPathTest, AMakeIntoAFillingDirRefusesATakenName) {
  ASSERT_EQ(Veltra_Init(), 1);
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/p"), 1);
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/p/d"), 1);
  struct Case {
    const char* text;
    int value;
    int answer;
    int32_t error;  // internal code
  };
  const Case cases[] = {
      {"/p/d/a", 1, 1, kErrNone},
      {"/p/d/b", 2, 1, kErrNone},
      {"/p/d/a", 3, 0, kErrExists},  // taken in this fill
      {"/p/d/c", 4, 1, kErrNone},
      {"/p/d/b", 5, 0, kErrExists},
      {"/p/d/", 6, 0, kErrExists},   // the dir itself, in /p
      {"/p/d/e", 7, 1, kErrNone},    // the same leading text after it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, c.text, c.value), c.answer) << c.text;
    EXPECT_EQ(Veltra_LastError(), c.error == kErrNone ? 0 : InternalToPublicError(c.error)) << c.text;
  }
  // A text that ends in a separator names its last part, in its parent:
  // the next text that begins with it goes into that part.
  EXPECT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/p/k/", 9), 1);
  EXPECT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/p/k/x", 10), 0);
  EXPECT_NE(Veltra_LastError(), 0);
  // A child that came into a filling dir behind its back (no export call
  // in between) ends the fill: the name is looked up again.
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/p/g"), 1);
  ASSERT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/p/g/a", 11), 1);
  ASSERT_TRUE(Root()->LastSetParent().inside);
  {
    AtomRef name(NewFreeAtom("f"));
    ASSERT_EQ(Root()->LastSetParent().inside->Insert(name.Get(), NewIntNode(12), false), kErrNone);
  }
  EXPECT_EQ(Veltra_MakeString_tpss(nullptr, nullptr, "/p/g/f", "x"), 0);
  EXPECT_EQ(Veltra_LastError(), InternalToPublicError(kErrExists));
  EXPECT_EQ(TreeText(), "p:dir{d:dir{a:int=1;b:int=2;c:int=4;e:int=7;};k:int=9;g:dir{a:int=11;f:int=12;};};");
  Veltra_Cleanup();
}

}  // namespace
}  // namespace database
