// Value nodes through the DLL: making, reading, writing and setting values,
// their conversions, by-type requests, vector ranges and the ambivalent
// iterator.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "base/testing/comma_locale.h"
#include "gtest/gtest.h"
#include "veltra/testing/tree_fixture.h"
#include "veltra/veltra.h"

namespace {

// Base for the tests that work on nodes below top_. They mostly pass a null iterator and a null
// path, so that the text by itself says which node is meant.
class ValuesTest : public TreeFixture {
 protected:
  // The path text of a node below the test's directory.
  std::string At(const std::string& name) const { return top_ + "/" + name; }
  const char* In(const std::string& name) {
    texts_.push_back(At(name));
    return texts_.back().c_str();
  }

  // The value read as text, or "<code N>" when the read failed.
  std::string Text(const char* at) {
    char buffer[512];
    // With the '#' fill, the end of the returned text has to come from the read and not from zeros
    // that happened to be in the buffer.
    std::memset(buffer, '#', sizeof buffer);
    if (Veltra_ReadString_tpssi(nullptr, nullptr, at, buffer, sizeof buffer) != 1) {
      // Puts the error code into the result, so a failed comparison shows why the read was
      // refused.
      return "<code " + std::to_string(Veltra_LastError()) + ">";
    }
    return buffer;
  }

  std::vector<std::string> texts_;
};

// The read forms of the table: each gives its answer as text.
std::string Read32(const char* at) {
  // The preset -77 would show up in the result if a read answered success without storing a value.
  int value = -77;
  if (!Veltra_Read32Bit_tpsi(nullptr, nullptr, at, &value)) return "<fail>";
  return std::to_string(value);
}
std::string Read1(const char* at) {
  int value = -77;
  if (!Veltra_Read1Bit_tpsi(nullptr, nullptr, at, &value)) return "<fail>";
  return std::to_string(value);
}
std::string Read64(const char* at) {
  int64_t value = -77;
  if (!Veltra_Read64Bit_tpsq(nullptr, nullptr, at, &value)) return "<fail>";
  return std::to_string(value);
}
std::string ReadDouble(const char* at) {
  double value = -77;
  if (!Veltra_ReadFloat_tpsf(nullptr, nullptr, at, &value)) return "<fail>";
  char text[64];
  // 17 significant digits are enough to tell any two doubles apart, while a value like 0.25 still
  // prints in its short form.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}
// A free function, unlike the fixture's Text, so that the conversion table can hold it as a plain
// function pointer.
std::string ReadText(const char* at) {
  char buffer[512];
  if (!Veltra_ReadString_tpssi(nullptr, nullptr, at, buffer, sizeof buffer)) return "<fail>";
  return buffer;
}

// Each case makes a node of one type and reads it through the form of another. The lambdas capture
// nothing, which lets them convert to the function pointers in Case. Note the out-of-range floats:
// 1e10 read as int and 1e19 read as quad are both positive, yet they give the smallest value of
// the target type, not the largest.
TEST_F(ValuesTest, ConversionTable) {
  struct Case {
    const char* what;
    int (*make)(const char* at);
    std::string (*read)(const char* at);
    std::string expected;
  } cases[] = {
      {"float 1e10 as int saturates",
       [](const char* at) { return Veltra_MakeFloat_tpsf(nullptr, nullptr, at, 1e10); }, Read32,
       "-2147483648"},
      {"float -3.99 as int truncates",
       [](const char* at) { return Veltra_MakeFloat_tpsf(nullptr, nullptr, at, -3.99); }, Read32,
       "-3"},
      {"float NaN as int",
       [](const char* at) {
         // NaN gives the same smallest int as the 1e10 case, so a caller cannot tell the two apart
         // by the value read.
         return Veltra_MakeFloat_tpsf(nullptr, nullptr, at,
                                      std::numeric_limits<double>::quiet_NaN());
       },
       Read32, "-2147483648"},
      {"float 1e19 as quad saturates",
       [](const char* at) { return Veltra_MakeFloat_tpsf(nullptr, nullptr, at, 1e19); }, Read64,
       "-9223372036854775808"},
      {"quad 2^32+1 as int keeps the low bits",
       [](const char* at) { return Veltra_Make64Bit_tpsq(nullptr, nullptr, at, 4294967297LL); },
       Read32, "1"},
      {"quad -2 as int",
       [](const char* at) { return Veltra_Make64Bit_tpsq(nullptr, nullptr, at, -2); }, Read32,
       "-2"},
      {"int -5 as quad",
       [](const char* at) { return Veltra_Make32Bit_tpsi(nullptr, nullptr, at, -5); }, Read64,
       "-5"},
      {"float 2.0 as text",
       [](const char* at) { return Veltra_MakeFloat_tpsf(nullptr, nullptr, at, 2.0); }, ReadText,
       "2"},
      {"float -0.25 as text",
       [](const char* at) { return Veltra_MakeFloat_tpsf(nullptr, nullptr, at, -0.25); }, ReadText,
       "-0.25"},
      {"float 1e20 as text",
       [](const char* at) { return Veltra_MakeFloat_tpsf(nullptr, nullptr, at, 1e20); }, ReadText,
       "100000000000000000000"},
      {"int 10000 as text",
       [](const char* at) { return Veltra_Make32Bit_tpsi(nullptr, nullptr, at, 10000); }, ReadText,
       "10000"},
      {"quad as text",
       [](const char* at) { return Veltra_Make64Bit_tpsq(nullptr, nullptr, at, INT64_MIN); },
       ReadText, "-9223372036854775808"},
      {"1-bit make of 5 stores 1",
       [](const char* at) { return Veltra_Make1Bit_tpsi(nullptr, nullptr, at, 5); }, Read32, "1"},
      {"1-bit read of 7",
       [](const char* at) { return Veltra_Make32Bit_tpsi(nullptr, nullptr, at, 7); }, Read1, "1"},
      {"1-bit read of 0",
       [](const char* at) { return Veltra_Make32Bit_tpsi(nullptr, nullptr, at, 0); }, Read1, "0"},
      {"string 12abc as int",
       [](const char* at) { return Veltra_MakeString_tpss(nullptr, nullptr, at, " 12abc"); },
       Read32, "12"},
      {"string without digits as int",
       [](const char* at) { return Veltra_MakeString_tpss(nullptr, nullptr, at, "abc"); }, Read32,
       "0"},
      {"string as quad",
       [](const char* at) { return Veltra_MakeString_tpss(nullptr, nullptr, at, "-4294967297"); },
       Read64, "-4294967297"},
      {"string as float",
       [](const char* at) { return Veltra_MakeString_tpss(nullptr, nullptr, at, "2.5e-1"); },
       ReadDouble, "0.25"},
      {"null string reads empty",
       [](const char* at) { return Veltra_MakeString_tpss(nullptr, nullptr, at, nullptr); },
       ReadText, ""},
      {"type as text",
       [](const char* at) {
         // With a null type handle the text names the type, and reading the node as text gives
         // that name back.
         return Veltra_MakeTypeString_tpsys(nullptr, nullptr, at, nullptr, "object.x");
       },
       ReadText, "object.x"},
      {"type as int is refused",
       [](const char* at) {
         // A type node has no number form, so the read itself fails. That differs from the string
         // "abc" above, which reads successfully as 0.
         return Veltra_MakeTypeString_tpsys(nullptr, nullptr, at, nullptr, "object.x");
       },
       Read32, "<fail>"},
  };
  // Numbers the nodes v0, v1 and so on. A make refuses a name that is taken, so the cases cannot
  // share one.
  int n = 0;
  for (const Case& c : cases) {
    const char* at = In("v" + std::to_string(n++));
    // Ends the test when the node was not made, because the read after it would say nothing about
    // the conversion.
    ASSERT_EQ(1, c.make(at)) << c.what;
    EXPECT_EQ(c.expected, c.read(at)) << c.what;
  }
}

// A write converts the value to the type that the node already has and does not change that type.
// The cases share two nodes, an int and a string, and run in table order, each overwriting what
// the case before it left.
TEST_F(ValuesTest, WritesConvertAndReadBack) {
  const char* number = In("number");
  const char* text = In("text");
  ASSERT_EQ(1, Veltra_Make32Bit_tpsi(nullptr, nullptr, number, 0));
  ASSERT_EQ(1, Veltra_MakeString_tpss(nullptr, nullptr, text, "old"));

  // The number after the text in the string writes does not cut it: "-42x" with 1 still gives -42,
  // and "whole" with 2 is stored in full. Numbers are narrowed as in the reads: 3.99 becomes 3,
  // and 4294967297, which is 2^32 + 1, keeps its low 32 bits and becomes 1.
  const struct {
    const char* what;
    int (*write)(const char* at);
    const char* at_name;
    std::string expected;
  } cases[] = {
      {"1-bit write stores the value unchanged",
       [](const char* at) { return Veltra_Write1Bit_tpsi(nullptr, nullptr, at, 5); }, "number",
       "5"},
      {"float write into int",
       [](const char* at) { return Veltra_WriteFloat_tpsf(nullptr, nullptr, at, 3.99); }, "number",
       "3"},
      {"quad write into int",
       [](const char* at) { return Veltra_Write64Bit_tpsq(nullptr, nullptr, at, 4294967297LL); },
       "number", "1"},
      {"text write into int",
       [](const char* at) { return Veltra_WriteString_tpssi(nullptr, nullptr, at, "-42x", 1); },
       "number", "-42"},
      {"int write into string",
       [](const char* at) { return Veltra_Write32Bit_tpsi(nullptr, nullptr, at, 42); }, "text",
       "42"},
      {"float write into string",
       [](const char* at) { return Veltra_WriteFloat_tpsf(nullptr, nullptr, at, 0.5); }, "text",
       "0.5"},
      {"text write keeps the whole text",
       [](const char* at) { return Veltra_WriteString_tpssi(nullptr, nullptr, at, "whole", 2); },
       "text", "whole"},
  };
  for (const auto& c : cases) {
    const std::string at = At(c.at_name);
    EXPECT_EQ(1, c.write(at.c_str())) << c.what;
    // Checked before Text runs, because the read in there can change the last error.
    EXPECT_EQ(0, Veltra_LastError()) << c.what;
    EXPECT_EQ(c.expected, Text(at.c_str())) << c.what;
  }
  // A string takes a number written into it, so setting one over it writes.
  EXPECT_EQ(1, Veltra_Set32Bit_tpsi(nullptr, nullptr, text, 17));
  EXPECT_EQ("17", Text(text));

  // The narrowing to one bit belongs to the read, not to the write: the node holds 5, and the
  // 1-bit read turns that nonzero value into 1.
  int one = -1;
  ASSERT_EQ(1, Veltra_Write1Bit_tpsi(nullptr, nullptr, number, 5));
  EXPECT_EQ(1, Veltra_Read1Bit_tpsi(nullptr, nullptr, number, &one));
  EXPECT_EQ(1, one);
}

// A host that set a locale with a decimal comma: the tree still reads the
// numbers it wrote itself (and every '.' text) as they were written.
TEST_F(ValuesTest, NumbersReadBackUnderAHostsCommaLocale) {
  // Has to come before the first make, so that the makes, writes and reads below run under the
  // comma locale.
  T_CommaLocale comma;
  // Without a real switch the checks below would pass or fail for reasons that have nothing to do
  // with the comma, so the test stops here.
  ASSERT_TRUE(T_CommaLocale::switched());
  const char* text = In("text");
  const char* number = In("number");
  ASSERT_EQ(1, Veltra_MakeString_tpss(nullptr, nullptr, text, "2.5"));
  ASSERT_EQ(1, Veltra_MakeFloat_tpsf(nullptr, nullptr, number, 1.25));
  // Starts at 0 so that 2.5 must come from the read. A parse that followed the locale would stop
  // at the '.' and give 2.
  double value = 0;
  EXPECT_EQ(1, Veltra_ReadFloat_tpsf(nullptr, nullptr, text, &value));
  EXPECT_EQ(2.5, value);
  // A float written into a string is written with '.' and read back.
  ASSERT_EQ(1, Veltra_WriteFloat_tpsf(nullptr, nullptr, text, 0.75));
  EXPECT_EQ("0.75", Text(text));
  EXPECT_EQ(1, Veltra_ReadFloat_tpsf(nullptr, nullptr, text, &value));
  EXPECT_EQ(0.75, value);
  // A float node's own text written back into it.
  EXPECT_EQ("1.25", Text(number));
  // Text to number has to undo number to text: a parse that expected a comma would leave 1 in the
  // node instead of 1.25.
  ASSERT_EQ(1, Veltra_WriteString_tpssi(nullptr, nullptr, number, "1.25", -1));
  EXPECT_EQ(1, Veltra_ReadFloat_tpsf(nullptr, nullptr, number, &value));
  EXPECT_EQ(1.25, value);
  // The by-type request of the float form reads the text the same way.
  ASSERT_EQ(1, Veltra_SetCString_tpss(nullptr, nullptr, text, "-3.5e1"));
  // "-3.5e1" is -3.5 times 10, so -35. A parse that stopped at the '.' would give -3 and lose the
  // exponent as well.
  EXPECT_EQ(1, Veltra_ReadFloat_tpsf(nullptr, nullptr, text, &value));
  EXPECT_EQ(-35.0, value);
}

// Checks the error of each refused call and also what it does to the caller's buffer, which
// depends on the form: a failed int read stores 0, a string read of a missing node stores an empty
// text, and a string read into too small a buffer or a failed binary read leaves the buffer as it
// was.
TEST_F(ValuesTest, ReadsAndWritesThatFail) {
  const char* missing = In("missing");
  const char* vector = In("vector");
  ASSERT_EQ(1, Veltra_MakeIntVec_tpssi(nullptr, nullptr, vector, nullptr, 2));

  // Set to a nonzero value before each read, so the 0 seen afterwards was stored by the failed
  // call.
  int value = 55;
  EXPECT_EQ(0, Veltra_Read32Bit_tpsi(nullptr, nullptr, missing, &value));
  EXPECT_EQ(VELTRA_ERR_NOT_FOUND, Veltra_LastError());
  EXPECT_EQ(0, value);
  value = 55;
  EXPECT_EQ(0, Veltra_Read32Bit_tpsi(nullptr, nullptr, vector, &value));
  EXPECT_EQ(VELTRA_ERR_NOT_SUPPORTED, Veltra_LastError());
  EXPECT_EQ(0, value);
  EXPECT_EQ(0, Veltra_Write32Bit_tpsi(nullptr, nullptr, missing, 1));
  EXPECT_EQ(VELTRA_ERR_NOT_FOUND, Veltra_LastError());
  // The directory exists but holds no value, so the answer is "not supported" and not "not found".
  EXPECT_EQ(0, Veltra_Write32Bit_tpsi(nullptr, nullptr, top_.c_str(), 1));
  EXPECT_EQ(VELTRA_ERR_NOT_SUPPORTED, Veltra_LastError());

  char buffer[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(0, Veltra_ReadString_tpssi(nullptr, nullptr, missing, buffer, sizeof buffer));
  EXPECT_EQ(VELTRA_ERR_NOT_FOUND, Veltra_LastError());
  EXPECT_EQ('\0', buffer[0]);

  const char* text = In("text");
  ASSERT_EQ(1, Veltra_MakeString_tpss(nullptr, nullptr, text, "four"));
  // The size of a string node leaves out the terminator: "four" gives 4. A caller that uses it to
  // size a buffer has to add one byte, as the read below shows.
  int size = 0;
  EXPECT_EQ(1, Veltra_ReadSize_tpsi(nullptr, nullptr, text, &size));
  EXPECT_EQ(4, size);
  // Puts the mark back, since the read of the missing node cleared it. This time it must survive:
  // unlike Veltra_ReadString_ysi, which empties a buffer that is too small, this form does not
  // touch it.
  buffer[0] = '#';
  EXPECT_EQ(0, Veltra_ReadString_tpssi(nullptr, nullptr, text, buffer, size));
  EXPECT_EQ(VELTRA_ERR_BUFFER_TOO_SMALL, Veltra_LastError());
  EXPECT_EQ('#', buffer[0]);

  uint8_t bytes[2] = {9, 9};
  EXPECT_EQ(0, Veltra_ReadBin_tpssi(nullptr, nullptr, missing, bytes, sizeof bytes));
  EXPECT_EQ(9, bytes[0]);

  // A make does not replace a node. The name is taken, so the call fails and the old text stays.
  EXPECT_EQ(0, Veltra_Make32Bit_tpsi(nullptr, nullptr, text, 1));
  EXPECT_EQ(VELTRA_ERR_EXISTS, Veltra_LastError());
  EXPECT_EQ("four", Text(text));
}

// Every Set export answers whether the value was stored: 0 with the make's
// last error when neither the write nor the make could store it.
TEST_F(ValuesTest, SetAnswersWhetherTheValueWasStored) {
  // A name held by a directory blocks both ways of a set: the directory takes no value, and its
  // name is not free for a make.
  const char* dir = In("dir");
  ASSERT_EQ(1, Veltra_MakeDir_tps(nullptr, nullptr, dir));
  // The exports have different value types, so each lambda stores 3 in its own form behind one
  // common signature.
  const struct {
    const char* name;
    int (*set)(const char* at);
  } exports[] = {
      {"Set32Bit", [](const char* at) { return Veltra_Set32Bit_tpsi(nullptr, nullptr, at, 3); }},
      {"Set1Bit", [](const char* at) { return Veltra_Set1Bit_tpsi(nullptr, nullptr, at, 3); }},
      {"Set64Bit", [](const char* at) { return Veltra_Set64Bit_tpsq(nullptr, nullptr, at, 3); }},
      {"SetFloat", [](const char* at) { return Veltra_SetFloat_tpsf(nullptr, nullptr, at, 3.0); }},
      {"SetCString",
       [](const char* at) { return Veltra_SetCString_tpss(nullptr, nullptr, at, "3"); }},
      {"SetBin", [](const char* at) { return Veltra_SetBin_tpssi(nullptr, nullptr, at, "3", 1); }},
  };
  for (const auto& e : exports) {
    const std::string fresh = At(std::string("fresh") + e.name);
    EXPECT_EQ(1, e.set(fresh.c_str())) << e.name;
    EXPECT_EQ(0, Veltra_LastError()) << e.name;
    // The first set had to make the node. This one finds it and goes the other way, by writing.
    EXPECT_EQ(1, e.set(fresh.c_str())) << e.name << " again";
    EXPECT_EQ(0, Veltra_LastError()) << e.name << " again";

    // The parent "nowhere" does not exist, so there is nothing to write to and no place to make
    // the node in.
    const std::string no_parent = At(std::string("nowhere/") + e.name);
    EXPECT_EQ(0, e.set(no_parent.c_str())) << e.name;
    EXPECT_EQ(VELTRA_ERR_NOT_FOUND, Veltra_LastError()) << e.name;

    EXPECT_EQ(0, e.set(dir)) << e.name;
    // The error is that of the make, which comes second. A direct write to a directory reports
    // VELTRA_ERR_NOT_SUPPORTED, and that code must not be what the caller sees.
    EXPECT_EQ(VELTRA_ERR_EXISTS, Veltra_LastError()) << e.name;
  }
  // The second 1-bit set wrote the value unchanged into the node the first made.
  EXPECT_EQ("3", Text(At("freshSet1Bit").c_str()));
  EXPECT_EQ("3", Text(At("freshSetFloat").c_str()));
}

// Sets by path text through one parent, with the parent's place changed
// between them: the second set goes where the text leads now.
TEST_F(ValuesTest, SetsGoWhereThePathLeadsNow) {
  // Each case gets two paths: p, through which both sets go, and other, which is free when the
  // change starts. The change leaves the text of p valid but makes it lead to a different
  // directory than before.
  const struct {
    const char* change;
    void (*run)(const std::string& p, const std::string& other);
    const char* y_at;     // where the second set's value must be
    const char* y_not_at; // where it must not be
  } cases[] = {
      {"parent removed and made anew",
       [](const std::string& p, const std::string&) {
         // The new directory has the same path text but is another node. A value put into the
         // removed one could not be read back at p/y.
         ASSERT_EQ(1, Veltra_Remove_tpsi(nullptr, nullptr, p.c_str(), 1));
         ASSERT_EQ(1, Veltra_MakeDir_tps(nullptr, nullptr, p.c_str()));
       },
       "p/y", "other/y"},
      {"parent moved away and made anew",
       [](const std::string& p, const std::string& other) {
         // The old directory lives on under the new name, so a set that used a remembered parent
         // would still succeed. It would show up as other/y, which is why that place is checked as
         // well.
         ASSERT_EQ(1, Veltra_Move_tpstpsi(nullptr, nullptr, p.c_str(), nullptr, nullptr, other.c_str(), 0));
         ASSERT_EQ(1, Veltra_MakeDir_tps(nullptr, nullptr, p.c_str()));
       },
       "p/y", "other/y"},
      {"parent swapped with another",
       [](const std::string& p, const std::string& other) {
         // After the swap the directory that holds x is found at other, and p names the one made
         // here. The second set belongs in the latter.
         ASSERT_EQ(1, Veltra_MakeDir_tps(nullptr, nullptr, other.c_str()));
         ASSERT_EQ(1, Veltra_Swap_tpstps(nullptr, nullptr, p.c_str(), nullptr, nullptr, other.c_str()));
       },
       "p/y", "other/y"},
      {"parent replaced by a link to where it went",
       [](const std::string& p, const std::string& other) {
         // Here the text of p does lead to the old directory, by way of the link. There is no
         // place where y must be missing, because p/y and other/y name the same node.
         ASSERT_EQ(1, Veltra_Move_tpstpsi(nullptr, nullptr, p.c_str(), nullptr, nullptr, other.c_str(), 0));
         ASSERT_EQ(1, Veltra_MakeLink_tpsps(nullptr, nullptr, p.c_str(), nullptr, other.c_str()));
       },
       "other/y", nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string base = "case" + std::to_string(n++);
    ASSERT_EQ(1, Veltra_MakeDir_tps(nullptr, nullptr, In(base)));
    const std::string p = At(base + "/p");
    ASSERT_EQ(1, Veltra_MakeDir_tps(nullptr, nullptr, p.c_str()));
    // Runs before the change so that a set through p has already taken place when p is altered.
    EXPECT_EQ(1, Veltra_Set32Bit_tpsi(nullptr, nullptr, (p + "/x").c_str(), 1)) << c.change;
    c.run(p, At(base + "/other"));
    EXPECT_EQ(1, Veltra_Set32Bit_tpsi(nullptr, nullptr, (p + "/y").c_str(), 2)) << c.change;
    EXPECT_EQ("2", Read32(In(base + "/" + c.y_at))) << c.change;
    // "<fail>" means that the read found nothing there. A case without a second place has a null
    // pointer and skips this.
    if (c.y_not_at != nullptr) EXPECT_EQ("<fail>", Read32(In(base + "/" + c.y_not_at))) << c.change;
  }
}

// Sets into sibling dirs one after another, each through the parent that the
// set before it kept: a name that differs from the sibling's at the same
// place (shorter, longer, past the length remembered, repeated) lands under
// its own name, and only there.
TEST_F(ValuesTest, SetsIntoSiblingsLandUnderTheirOwnNames) {
  // The position in this list is the number in the directory's name, so the first entry becomes
  // s0. Neighbouring lists agree or differ at the same position on purpose.
  std::vector<std::vector<std::string>> dirs = {
      {"a", "b", "c", "a_name_longer_than_twenty_bytes"},
      {"a", "bb", "c", "a_name_longer_than_twenty_bytes_too"},
      {"a", "b", "b", "c"},  // the second "b" is written, not made again
      {"b", "a"},
      {"a", "b", "c", "a_name_longer_than_twenty_bytes"},
  };
  // One long enough for a name index, with names repeated once it has one
  // (a repeat made again instead of written would be found after the first).
  std::vector<std::string> indexed;
  // Forty names take positions 0 to 39 and the repeats positions 40 to 42. In s5 the name n3 is
  // therefore set to 50 + 3 = 53 first and to 50 + 40 = 90 later.
  for (int i = 0; i < 40; ++i) indexed.push_back("n" + std::to_string(i));
  for (const char* again : {"n3", "n39", "n17"}) indexed.push_back(again);
  dirs.push_back(indexed);
  // The union of the names lets the check below look in every directory for names that were set
  // just in its siblings.
  std::set<std::string> every_name;
  for (const auto& names : dirs) every_name.insert(names.begin(), names.end());
  for (size_t d = 0; d < dirs.size(); ++d) {
    ASSERT_EQ(1, Veltra_MakeDir_tps(nullptr, nullptr, In("s" + std::to_string(d))));
    for (size_t i = 0; i < dirs[d].size(); ++i) {
      const std::string at = "s" + std::to_string(d) + "/" + dirs[d][i];
      // The value tells where it was set: d * 10 + i. It is unique as long as no list but the last
      // has more than ten names, so a longer list or one added after the indexed one would need
      // another formula.
      ASSERT_EQ(1, Veltra_Set32Bit_tpsi(nullptr, nullptr, In(at), int(d * 10 + i))) << at;
    }
  }
  for (size_t d = 0; d < dirs.size(); ++d) {
    for (const std::string& name : every_name) {
      const std::string at = "s" + std::to_string(d) + "/" + name;
      // Searches from the back, because the last set of a repeated name decides its value.
      const auto last = std::find(dirs[d].rbegin(), dirs[d].rend(), name);
      if (last == dirs[d].rend()) {
        EXPECT_EQ(0, Veltra_IsExists_tps(nullptr, nullptr, In(at))) << at;
      } else {
        // The distance from a reverse iterator to rend() is the forward index plus one. For "b" in
        // s2 it is 3, so i is 2 and the value must be 22, not the 21 of the first "b".
        const size_t i = size_t(dirs[d].rend() - last) - 1;
        EXPECT_EQ(std::to_string(d * 10 + i), Read32(In(at))) << at;
      }
    }
  }
}

// A set right after a "dir" was made by a path text goes where its own text
// leads: into the new dir when the text names it, and elsewhere when the
// path's rules make it name another node (the first of a repeated name in
// a "multiname", a part that takes its separator into itself, a link).
TEST_F(ValuesTest, SetsAfterMakingADirGoWhereTheirTextLeads) {
  // Each case prepares its directory, makes one more directory and sets a value below it straight
  // away. An answer of -1 leaves open whether the set succeeds, and then just the agreement
  // between set and read is checked.
  const struct {
    const char* name;
    void (*prepare)(const std::string& base);
    const char* made;  // the dir made, below the case's directory
    const char* set;   // the value set right after it
    int answer;        // of the set
  } cases[] = {
      {"into the new dir", [](const std::string&) {}, "d", "d/v", 1},
      {"second of a repeated name in a multiname",
       [](const std::string& base) {
         // The multiname already holds one d when the case makes the second. A multiname accepts
         // the repeated name, but the text m/d/v leads to the first d, not to the one just made.
         ASSERT_EQ(1, Veltra_MakeMultiName_tps(nullptr, nullptr, (base + "/m").c_str()));
         ASSERT_EQ(1, Veltra_MakeDir_tps(nullptr, nullptr, (base + "/m/d").c_str()));
       },
       "m/d", "m/d/v", 1},
      {"a name ending in a colon", [](const std::string&) {}, "c:", "c:/v", -1},
      {"below a link",
       [](const std::string& base) {
         // The link l points to real, so the directory made as l/d is in fact real/d, and the
         // value has to be found there too.
         ASSERT_EQ(1, Veltra_MakeDir_tps(nullptr, nullptr, (base + "/real").c_str()));
         ASSERT_EQ(1, Veltra_MakeLink_tpsps(nullptr, nullptr, (base + "/l").c_str(), nullptr,
                                             (base + "/real").c_str()));
       },
       "l/d", "l/d/v", 1},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string base = At("made" + std::to_string(n++));
    ASSERT_EQ(1, Veltra_MakeDir_tps(nullptr, nullptr, base.c_str()));
    c.prepare(base);
    ASSERT_EQ(1, Veltra_MakeDir_tps(nullptr, nullptr, (base + "/" + c.made).c_str())) << c.name;
    const std::string set = base + "/" + c.set;
    // Nothing may come between the make above and this set, because the case is about a set that
    // directly follows the making of a directory.
    const int answer = Veltra_Set32Bit_tpsi(nullptr, nullptr, set.c_str(), 7);
    if (c.answer >= 0) EXPECT_EQ(c.answer, answer) << c.name;
    // Whatever the set answered, a read of the same text agrees with it.
    EXPECT_EQ(answer == 1 ? "7" : "<fail>", Read32(set.c_str())) << c.name;
  }
  // The value set into the repeated name is in the first dir of that name.
  EXPECT_EQ("7", Read32(In("made1/m/d/v")));
  // The number in made3 is the position of the link case in the table, and made1 is the multiname
  // case. A case inserted before them shifts these names.
  EXPECT_EQ("7", Read32(In("made3/real/d/v")));
}

// Sets one after another into a "multiname": a name it holds is written,
// not made again, whichever child the set before it made.
TEST_F(ValuesTest, SetsIntoAMultiNameWriteTheNameItHolds) {
  ASSERT_EQ(1, Veltra_MakeMultiName_tps(nullptr, nullptr, In("m")));
  EXPECT_EQ(1, Veltra_Set32Bit_tpsi(nullptr, nullptr, In("m/a"), 1));
  EXPECT_EQ(1, Veltra_Set32Bit_tpsi(nullptr, nullptr, In("m/b"), 2));
  // A multiname would accept a second a, so a set that made the node again would also answer 1.
  // The reads below tell the difference: they find the first node of a name and would still give 1
  // and 2.
  EXPECT_EQ(1, Veltra_Set32Bit_tpsi(nullptr, nullptr, In("m/a"), 3));
  EXPECT_EQ(1, Veltra_Set32Bit_tpsi(nullptr, nullptr, In("m/b"), 4));
  EXPECT_EQ("3", Read32(In("m/a")));
  EXPECT_EQ("4", Read32(In("m/b")));
}

TEST_F(ValuesTest, TypeNodesHoldTypeNames) {
  Veltra_Type type = Veltra_AllocType_si("object.handle", 0);
  ASSERT_NE(nullptr, type);
  const char* by_handle = In("by_handle");
  const char* by_text = In("by_text");
  // When both are given, the handle decides and the text is ignored.
  EXPECT_EQ(1, Veltra_MakeTypeString_tpsys(nullptr, nullptr, by_handle, type, "ignored"));
  EXPECT_EQ(1, Veltra_MakeTypeString_tpsys(nullptr, nullptr, by_text, nullptr, "object.text"));
  // Freed before the node is read, so the name in the node cannot depend on the caller's handle.
  Veltra_Free_y(type);
  EXPECT_EQ("object.handle", Text(by_handle));
  EXPECT_EQ("object.text", Text(by_text));
  int size = 0;
  EXPECT_EQ(1, Veltra_ReadSize_tpsi(nullptr, nullptr, by_text, &size));
  // "object.text" has 11 characters, and as with strings the terminator is not counted.
  EXPECT_EQ(11, size);
  // A type node takes a text as its new type name, but a number is refused as the wrong type, with
  // no conversion to text as a string node would do.
  EXPECT_EQ(1, Veltra_WriteString_tpssi(nullptr, nullptr, by_text, "dir", -1));
  EXPECT_EQ("dir", Text(by_text));
  EXPECT_EQ(0, Veltra_WriteFloat_tpsf(nullptr, nullptr, by_text, 1.0));
  EXPECT_EQ(VELTRA_ERR_WRONG_TYPE, Veltra_LastError());
  EXPECT_EQ(0, Veltra_MakeTypeString_tpsys(nullptr, nullptr, by_text, nullptr, "x"));
  EXPECT_EQ(VELTRA_ERR_EXISTS, Veltra_LastError());
}

// These requests name the type of the caller's buffer and give its size in bytes. The node
// converts to or from that type, and the size is checked against what the type needs.
TEST_F(ValuesTest, ByTypeRequestsOnScalars) {
  const char* number = In("number");
  ASSERT_EQ(1, Veltra_Make32Bit_tpsi(nullptr, nullptr, number, -5));
  int64_t wide = 0;
  // The int is widened with its sign, so -5 fills all eight bytes of the quad.
  EXPECT_EQ(1, Veltra_Read_tpsyssi(nullptr, nullptr, number, nullptr, "quad", &wide, 8));
  EXPECT_EQ(-5, wide);
  int32_t narrow = 99;
  // An int needs four bytes. With a size of 2 the read fails and leaves the caller's variable
  // alone instead of storing half a value.
  EXPECT_EQ(0, Veltra_Read_tpsyssi(nullptr, nullptr, number, nullptr, "int", &narrow, 2));
  EXPECT_EQ(VELTRA_ERR_BUFFER_TOO_SMALL, Veltra_LastError());
  EXPECT_EQ(99, narrow);
  // Written into the int node, 7.9 is truncated to 7, not rounded to 8.
  const double real = 7.9;
  EXPECT_EQ(1, Veltra_Write_tpsyssi(nullptr, nullptr, number, nullptr, "float", &real, 8));
  EXPECT_EQ("7", Text(number));
  // A float here is a double of eight bytes, so a size of 4 is refused. The node keeps its 7,
  // which the string read below confirms.
  EXPECT_EQ(0, Veltra_Write_tpsyssi(nullptr, nullptr, number, nullptr, "float", &real, 4));
  EXPECT_EQ(VELTRA_ERR_BUFFER_TOO_SMALL, Veltra_LastError());
  char text[8];
  EXPECT_EQ(1, Veltra_Read_tpsyssi(nullptr, nullptr, number, nullptr, "string", text, 8));
  EXPECT_STREQ("7", text);
  EXPECT_EQ(0, Veltra_Read_tpsyssi(nullptr, nullptr, number, nullptr, "object.other", text, 8));
  EXPECT_EQ(VELTRA_ERR_WRONG_TYPE, Veltra_LastError());
}

// Gives the whole content of a binary node. The size is asked for first to make room for the
// checkout, and an empty node skips the checkout because there is nothing to copy.
std::vector<uint8_t> Bytes(const char* at) {
  int size = 0;
  Veltra_ReadSize_tpsi(nullptr, nullptr, at, &size);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0) Veltra_CheckoutBin_tpsisi(nullptr, nullptr, at, 0, bytes.data(), size);
  return bytes;
}

TEST_F(ValuesTest, VectorRanges) {
  const char* bin = In("bin");
  const uint8_t ten[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(1, Veltra_MakeBin_tpssi(nullptr, nullptr, bin, ten, 10));

  uint8_t out[4] = {};
  // A negative offset counts back from the position after the last element, which is -1. In ten
  // bytes -3 is therefore 10 + 1 - 3 = 8, and the length -1 means up to the end, here two bytes.
  EXPECT_EQ(1, Veltra_CheckoutBin_tpsisi(nullptr, nullptr, bin, -3, out, -1));
  EXPECT_EQ(8, out[0]);
  EXPECT_EQ(9, out[1]);
  // 8 + 3 passes the end at 10. The range is refused and not shortened.
  EXPECT_EQ(0, Veltra_CheckoutBin_tpsisi(nullptr, nullptr, bin, 8, out, 3));
  EXPECT_EQ(VELTRA_ERR_VECTOR_RANGE, Veltra_LastError());
  // An insert may start at the end, position 10, but not beyond it, so 11 leaves no gap to fill.
  EXPECT_EQ(0, Veltra_InsertBin_tpsisi(nullptr, nullptr, bin, 11, nullptr, 3));
  EXPECT_EQ(VELTRA_ERR_VECTOR_RANGE, Veltra_LastError());
  // Offset -1 is the end, so this appends. With a null source the new bytes are zero: the one at
  // position 10 is still seen in the comparison below.
  EXPECT_EQ(1, Veltra_InsertBin_tpsisi(nullptr, nullptr, bin, -1, nullptr, 2));
  EXPECT_EQ(12u, Bytes(bin).size());
  // Starts at the last of 12 bytes and runs past the end, which an overwrite is allowed to do: the
  // vector grows to 11 + 3 = 14.
  EXPECT_EQ(1, Veltra_OverwriteBin_tpsisi(nullptr, nullptr, bin, 11, "xyz", 3));
  EXPECT_EQ(std::vector<uint8_t>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 'x', 'y', 'z'}), Bytes(bin));
  // In 14 bytes -2 is position 13, the last byte, so this removes the 'z'.
  EXPECT_EQ(1, Veltra_RemoveBin_tpsii(nullptr, nullptr, bin, -2, 1));
  EXPECT_EQ(13u, Bytes(bin).size());
  EXPECT_EQ(1, Veltra_RemoveBin_tpsii(nullptr, nullptr, bin, 0, -1));
  EXPECT_TRUE(Bytes(bin).empty());

  // 4194304 is the largest size a binary node accepts. One more is refused, and the node keeps the
  // size it had.
  EXPECT_EQ(1, Veltra_ResizeBin_tpsi(nullptr, nullptr, bin, 4194304));
  EXPECT_EQ(0, Veltra_ResizeBin_tpsi(nullptr, nullptr, bin, 4194305));
  EXPECT_EQ(VELTRA_ERR_VECTOR_RANGE, Veltra_LastError());
  EXPECT_EQ(4194304u, Bytes(bin).size());

  const char* ints = In("ints");
  const int values[] = {1, 2, 3, 1, 2, 3};
  ASSERT_EQ(1, Veltra_MakeIntVec_tpssi(nullptr, nullptr, ints, values, 6));
  // Sizes of an int vector count elements, not bytes, so this adds two ints to the six.
  EXPECT_EQ(1, Veltra_ResizeInt_tpsi(nullptr, nullptr, ints, 8));
  int size = 0;
  Veltra_ReadSize_tpsi(nullptr, nullptr, ints, &size);
  EXPECT_EQ(8, size);
  const int pattern[] = {2, 3};
  int found = -7;
  // The search starts at 2, so the match at position 1 is passed over. The result 4 is counted
  // from the start of the vector, not from where the search began.
  EXPECT_EQ(1, Veltra_FindInt_tpsiiisii(nullptr, nullptr, ints, 2, -1, 1, pattern, 2, &found));
  EXPECT_EQ(4, found);
  // The number after the length must not be 0. The call is refused even though the pattern is
  // there, and the result is set to -1.
  EXPECT_EQ(0, Veltra_FindInt_tpsiiisii(nullptr, nullptr, ints, 0, -1, 0, pattern, 2, &found));
  EXPECT_EQ(VELTRA_ERR_VECTOR_RANGE, Veltra_LastError());
  EXPECT_EQ(-1, found);
  found = -7;
  // The binary form does not search an int vector. The result becomes -1 here as well, replacing
  // the -7.
  EXPECT_EQ(0, Veltra_FindBin_tpsiiisii(nullptr, nullptr, ints, 0, -1, 1, pattern, 1, &found));
  EXPECT_EQ(VELTRA_ERR_WRONG_TYPE, Veltra_LastError());
  EXPECT_EQ(-1, found);
  int element = 0;
  // In eight elements -2 is 8 + 1 - 2 = 7, the last one, which the resize added and which reads as
  // 0.
  EXPECT_EQ(1, Veltra_CheckoutInt_tpsisi(nullptr, nullptr, ints, -2, &element, 1));
  EXPECT_EQ(0, element);
}

// Names of the children that the iterator walks from begin to the end.
std::vector<std::string> Walk(Veltra_Iterator iterator) {
  std::vector<std::string> names;
  // Begin starts over at the first child, so one iterator can be walked repeatedly. It answers 0
  // when there is no child, and then the result stays empty.
  for (int more = Veltra_Begin_t(iterator); more; more = Veltra_Next_t(iterator)) {
    char name[64];
    if (Veltra_ReadName_tpssi(iterator, nullptr, nullptr, name, sizeof name) != 1) {
      names.push_back("<no name>");
      // Goes on to the next child, so one unreadable name leaves a marker in the list instead of
      // ending the walk.
      continue;
    }
    names.push_back(name);
  }
  return names;
}

TEST_F(ValuesTest, AmbivalentIteratorOverTwoDirectories) {
  const char* first = In("first");
  const char* second = In("second");
  ASSERT_EQ(1, Veltra_MakeDir_tps(nullptr, nullptr, first));
  ASSERT_EQ(1, Veltra_MakeDir_tps(nullptr, nullptr, second));
  ASSERT_EQ(1, Veltra_MakeDir_tps(nullptr, nullptr, In("empty")));
  for (const char* name : {"first/a", "first/b", "second/c"}) {
    ASSERT_EQ(1, Veltra_Make32Bit_tpsi(nullptr, nullptr, In(name), 1)) << name;
  }

  // Joins several directories into one sequence. The test first walks it, then reads through it
  // with and without a current child, and last checks which add requests are refused.
  Veltra_Iterator ambivalent = Veltra_AllocAmbivalentIterator();
  ASSERT_NE(nullptr, ambivalent);
  EXPECT_EQ(1, Veltra_AddAmbivalentIterator_ttps(ambivalent, nullptr, nullptr, first));
  EXPECT_EQ(1, Veltra_AddAmbivalentIterator_ttps(ambivalent, nullptr, nullptr, In("empty")));
  EXPECT_EQ(1, Veltra_AddAmbivalentIterator_ttps(ambivalent, nullptr, nullptr, second));
  // The children come in the order in which their directories were added. The empty directory
  // between them must not end the walk before c is reached.
  EXPECT_EQ(std::vector<std::string>({"a", "b", "c"}), Walk(ambivalent));
  EXPECT_EQ(0, Veltra_Next_t(ambivalent));

  EXPECT_EQ(1, Veltra_Find_ts(ambivalent, "c"));
  EXPECT_EQ("c", Name(ambivalent));
  int value = 0;
  // With neither path nor text, the request goes to the child that the find made current.
  EXPECT_EQ(1, Veltra_Read32Bit_tpsi(ambivalent, nullptr, nullptr, &value));
  EXPECT_EQ(1, value);

  // While a member is current the request goes to its node, which refuses.
  EXPECT_EQ(0, Veltra_AddAmbivalentIterator_ttps(ambivalent, nullptr, nullptr, first));
  EXPECT_EQ(VELTRA_ERR_WRONG_TYPE, Veltra_LastError());
  // The failed find also leaves no member current, which the reads and the add below depend on.
  EXPECT_EQ(0, Veltra_Find_ts(ambivalent, "nothing"));

  // With no member current, a path from the ambivalent iterator resolves in
  // the first member that has it.
  ASSERT_EQ(1, Veltra_Write32Bit_tpsi(nullptr, nullptr, In("second/c"), 30));
  ASSERT_EQ(1, Veltra_Write32Bit_tpsi(nullptr, nullptr, In("first/b"), 20));
  EXPECT_EQ(1, Veltra_Read32Bit_tpsi(ambivalent, nullptr, "c", &value));
  EXPECT_EQ(30, value);
  EXPECT_EQ(1, Veltra_Read32Bit_tpsi(ambivalent, nullptr, "b", &value));
  EXPECT_EQ(20, value);
  EXPECT_EQ(0, Veltra_Read32Bit_tpsi(ambivalent, nullptr, "zz", &value));
  EXPECT_EQ(VELTRA_ERR_NOT_FOUND, Veltra_LastError());
  // The same add was refused above while a member was current. A directory may be added twice, and
  // its children then appear twice in the walk.
  EXPECT_EQ(1, Veltra_AddAmbivalentIterator_ttps(ambivalent, nullptr, nullptr, first));
  EXPECT_EQ(std::vector<std::string>({"a", "b", "c", "a", "b"}), Walk(ambivalent));

  // A caller cannot reach the add request through a by-type write.
  Veltra_Iterator other = Veltra_AllocAmbivalentIterator();
  // A valid iterator, so the refusal below cannot be blamed on a bad value. Since the write is
  // refused, the test still owns it and frees it at the end.
  Veltra_Iterator stolen = Veltra_AllocIterator_tps(nullptr, nullptr, first);
  EXPECT_EQ(0, Veltra_Write_tpsyssi(other, nullptr, nullptr, nullptr, "ambivalent_itr_ptr", &stolen,
                                    sizeof stolen));
  EXPECT_EQ(VELTRA_ERR_WRONG_TYPE, Veltra_LastError());
  // The refused write must not have added anything either.
  EXPECT_TRUE(Walk(other).empty());

  // A plain iterator's container refuses the add request.
  EXPECT_EQ(0, Veltra_AddAmbivalentIterator_ttps(stolen, nullptr, nullptr, second));
  EXPECT_EQ(VELTRA_ERR_NOT_SUPPORTED, Veltra_LastError());

  Veltra_Free_t(stolen);
  Veltra_Free_t(other);
  Veltra_Free_t(ambivalent);
}

}  // namespace
