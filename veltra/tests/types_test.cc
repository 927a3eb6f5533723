// Type handles, selectors and their debug output through the DLL.
#include <string>

#include "gtest/gtest.h"
#include "veltra/testing/debug_capture.h"
#include "veltra/veltra.h"

namespace {

// Reads the type's name for use in comparisons. The buffer takes a name of up to 63 characters and
// its terminator. A failed read gives a marker text, so the caller's EXPECT_EQ shows the failure
// instead of comparing an unset buffer.
std::string TypeText(Veltra_Type type) {
  char buffer[64];
  if (Veltra_ReadString_ysi(type, buffer, sizeof buffer) != 1) return "<unreadable>";
  return buffer;
}

// Frees the handle at the end of the scope, also when an ASSERT leaves the test early. An owner
// must not be copied, because both destructors would free the same handle.
struct TypeOwner {
  explicit TypeOwner(Veltra_Type made) : type(made) {}
  ~TypeOwner() { Veltra_Free_y(type); }
  Veltra_Type type;
};

// Makes a selector of its own, so a test starts without entries and its ids do not depend on the
// tests before it.
struct SelectorOwner {
  SelectorOwner() : selector(Veltra_AllocSelector()) {}
  ~SelectorOwner() { Veltra_Free_l(selector); }
  Veltra_Selector selector;
};

TEST(TypeTest, HandlesCompareByType) {
  TypeOwner dir(Veltra_AllocType_si("dir", 0));
  // A second allocation of the same name: the comparison below must go by the type named, not by
  // which handle is passed.
  TypeOwner dir2(Veltra_AllocType_si("dir", 0));
  TypeOwner custom(Veltra_AllocType_si("object.rz-project", 0));
  TypeOwner clone(Veltra_Clone_y(custom.type));
  ASSERT_NE(dir.type, nullptr);
  EXPECT_EQ(TypeText(custom.type), "object.rz-project");
  EXPECT_EQ(Veltra_IsEqual_yy(dir.type, dir2.type), 1);
  EXPECT_EQ(Veltra_IsEqual_yy(dir.type, custom.type), 0);
  EXPECT_EQ(Veltra_IsEqual_yy(clone.type, custom.type), 1);
  EXPECT_EQ(Veltra_IsEqual_ys(dir.type, "dir"), 1);
  // The whole text counts, and so does its case: neither "Dir" nor the prefix "di" equals "dir".
  EXPECT_EQ(Veltra_IsEqual_ys(dir.type, "Dir"), 0);
  EXPECT_EQ(Veltra_IsEqual_ys(dir.type, "di"), 0);
}

TEST(TypeTest, ReadStringNeedsRoomForTheTerminator) {
  TypeOwner dir(Veltra_AllocType_si("dir", 0));
  // The 'x' fill means that the zero checked in buffer[0] has to come from the failed read.
  char buffer[8] = "xxxxxxx";
  // "dir" needs four bytes with its terminator, so a size of 3 fails with error 10 and leaves an
  // empty text rather than a cut one.
  EXPECT_EQ(Veltra_ReadString_ysi(dir.type, buffer, 3), 0);
  EXPECT_EQ(Veltra_LastError(), 10);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(Veltra_ReadString_ysi(dir.type, buffer, 4), 1);
  EXPECT_EQ(Veltra_LastError(), 0);
  EXPECT_STREQ(buffer, "dir");
  EXPECT_EQ(Veltra_ReadString_ysi(dir.type, buffer, 0), 0);
  EXPECT_EQ(Veltra_LastError(), 10);
}

TEST(SelectorTest, FreshSelectorIsEmpty) {
  SelectorOwner s;
  ASSERT_NE(s.selector, nullptr);
  EXPECT_EQ(Veltra_NumOf_l(s.selector), 0);
  // Not found is -1 because 0 is a valid id, the one that the first obtained type gets.
  EXPECT_EQ(Veltra_SelectorID_lys(s.selector, nullptr, "dir"), -1);
  EXPECT_EQ(Veltra_SelectorID_li(s.selector, 0), -1);
  // Clears the error first, so the 3 checked below must come from the refused allocation.
  Veltra_SetError_hi(nullptr, 0);
  EXPECT_EQ(Veltra_AllocType_li(s.selector, 0), nullptr);
  EXPECT_EQ(Veltra_LastError(), 3);
}

TEST(SelectorTest, ObtainNumbersNewTypesAfterTheHighestId) {
  SelectorOwner s;
  EXPECT_EQ(Veltra_ObtainID_lys(s.selector, nullptr, "sel.a"), 0);
  EXPECT_EQ(Veltra_ObtainID_lys(s.selector, nullptr, "sel.b"), 1);
  EXPECT_EQ(Veltra_ObtainID_lys(s.selector, nullptr, "sel.c"), 2);
  EXPECT_EQ(Veltra_ObtainID_lys(s.selector, nullptr, "sel.b"), 1);
  // The explicit id leaves a gap after 2. The next new type gets 10 + 1 = 11, although the
  // selector holds four entries by then.
  EXPECT_EQ(Veltra_Append_lysi(s.selector, nullptr, "sel.d", 10), 1);
  EXPECT_EQ(Veltra_ObtainID_lys(s.selector, nullptr, "sel.e"), 11);
  EXPECT_EQ(Veltra_NumOf_l(s.selector), 5);
  // The handle is allocated apart from the selector, so finding it under 2 shows that the lookup
  // matches the type and not the handle that was stored.
  TypeOwner c(Veltra_AllocType_si("sel.c", 0));
  EXPECT_EQ(Veltra_SelectorID_lys(s.selector, c.type, nullptr), 2);
  EXPECT_EQ(Veltra_SelectorID_lys(s.selector, nullptr, "sel.d"), 10);
  TypeOwner by_id(Veltra_AllocType_li(s.selector, 11));
  EXPECT_EQ(TypeText(by_id.type), "sel.e");
}

TEST(SelectorTest, AppendKeepsOneEntryPerType) {
  SelectorOwner s;
  EXPECT_EQ(Veltra_Append_lysi(s.selector, nullptr, "dup.t", 4), 1);
  EXPECT_EQ(Veltra_Append_lysi(s.selector, nullptr, "dup.t", 4), 1);
  EXPECT_EQ(Veltra_NumOf_l(s.selector), 1);
  // Appending the same type under its own id counts as success and adds nothing. A different id is
  // refused, and the entry keeps 4.
  EXPECT_EQ(Veltra_Append_lysi(s.selector, nullptr, "dup.t", 5), 0);
  EXPECT_EQ(Veltra_SelectorID_lys(s.selector, nullptr, "dup.t"), 4);
  EXPECT_EQ(Veltra_LastError(), 0);
}

TEST(SelectorTest, SeveralTypesMayShareAnId) {
  SelectorOwner s;
  ASSERT_EQ(Veltra_Append_lysi(s.selector, nullptr, "share.one", 7), 1);
  ASSERT_EQ(Veltra_Append_lysi(s.selector, nullptr, "share.two", 7), 1);
  // An id lookup gives back one type, and which of the two is not fixed, so the test accepts
  // either. From type to id the answer is definite.
  TypeOwner first(Veltra_AllocType_li(s.selector, 7));
  const std::string text = TypeText(first.type);
  EXPECT_TRUE(text == "share.one" || text == "share.two") << text;
  EXPECT_EQ(Veltra_SelectorID_lys(s.selector, nullptr, "share.one"), 7);
  EXPECT_EQ(Veltra_SelectorID_lys(s.selector, nullptr, "share.two"), 7);
}

// The lazy sort must not lose or mix up entries, however appends and
// lookups interleave.
TEST(SelectorTest, ManyTypesStayFindableAcrossSortsAndGrowth) {
  SelectorOwner s;
  for (int i = 0; i < 600; ++i) {
    const std::string name = "many." + std::to_string(i);
    ASSERT_EQ(Veltra_ObtainID_lys(s.selector, nullptr, name.c_str()), i);
    // Mixes lookups of older entries in between the appends: at i = 14 "many.7" must be found
    // under 7.
    if (i % 7 == 0) {
      const std::string earlier = "many." + std::to_string(i / 2);
      ASSERT_EQ(Veltra_SelectorID_lys(s.selector, nullptr, earlier.c_str()), i / 2);
    }
  }
  EXPECT_EQ(Veltra_NumOf_l(s.selector), 600);
  // A lost name would be added again under 600 or higher, so getting the old id back shows that
  // the entry survived.
  for (int i = 0; i < 600; i += 37) {
    const std::string name = "many." + std::to_string(i);
    EXPECT_EQ(Veltra_ObtainID_lys(s.selector, nullptr, name.c_str()), i);
  }
}

TEST(SelectorTest, LookupOfAnUnknownTextAddsNothing) {
  SelectorOwner s;
  Veltra_Append_lysi(s.selector, nullptr, "known.x", 1);
  EXPECT_EQ(Veltra_SelectorID_lys(s.selector, nullptr, "never.seen.type"), -1);
  EXPECT_EQ(Veltra_NumOf_l(s.selector), 1);
}

TEST(PrintTest, TypesPathsAndNullHandles) {
  // Must exist before the first print. Each Take is expected to give just the text printed since
  // the Take before it.
  DebugCapture capture;
  TypeOwner dir(Veltra_AllocType_si("dir", 0));
  Veltra_Print_y(dir.type);
  EXPECT_EQ(capture.Take(), "dir");
  Veltra_Print_y(nullptr);
  EXPECT_EQ(capture.Take(), "veltra_type(NULL)");
  Veltra_Print_p(nullptr);
  EXPECT_EQ(capture.Take(), "veltra_path(NULL)");
  Veltra_Print_l(nullptr);
  EXPECT_EQ(capture.Take(), "veltra_selector(NULL)");
  // With a null selector the id plays no part in the text.
  Veltra_Print_li(nullptr, 3);
  EXPECT_EQ(capture.Take(), "veltra_selector(NULL)");

  Veltra_Path path = Veltra_AllocPath_ps(nullptr, "/a/b");
  Veltra_Print_p(path);
  EXPECT_EQ(capture.Take(), "/a/b");
  Veltra_Free_p(path);
  // An empty path is not a null one: it prints nothing instead of the NULL text.
  Veltra_Path empty = Veltra_AllocPath_ps(nullptr, "");
  Veltra_Print_p(empty);
  EXPECT_EQ(capture.Take(), "");
  Veltra_Free_p(empty);
}

TEST(PrintTest, Selectors) {
  DebugCapture capture;
  SelectorOwner s;
  Veltra_Print_l(s.selector);
  EXPECT_EQ(capture.Take(), "veltra_selector Nums=0\n\n");

  Veltra_Append_lysi(s.selector, nullptr, "print.a", 4);
  Veltra_Append_lysi(s.selector, nullptr, "print.b", 9);
  // Printing by id gives the bare type name, without the id, tab or newline that the full listing
  // has.
  Veltra_Print_li(s.selector, 9);
  EXPECT_EQ(capture.Take(), "print.b");
  Veltra_Print_li(s.selector, 5);
  EXPECT_EQ(capture.Take(), "wrong id on veltra_selector 5");
  EXPECT_EQ(Veltra_LastError(), 3);

  Veltra_Print_l(s.selector);
  // Taken once into a string because it is compared twice. The order of the entries is not fixed,
  // so both listings are accepted.
  const std::string listing = capture.Take();
  EXPECT_TRUE(listing == "veltra_selector Nums=2\n4\tprint.a\n9\tprint.b\n\n" ||
              listing == "veltra_selector Nums=2\n9\tprint.b\n4\tprint.a\n\n")
      << listing;
}

}  // namespace
