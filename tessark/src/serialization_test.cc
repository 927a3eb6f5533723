/*
 * Exercises writing dictionaries to pages, reading them back, and copying dictionaries and single
 * values. Sample builds a set with one plain value and one nested set, so both storage paths are
 * used. The test page first plays the writer; StartReading must come before the same page is
 * passed to DeserializeDictionary. Captured trace lines are compared as well as result codes, so
 * the wording of error texts is part of what is checked.
 */
#include "tessark/serialization.h"

#include <windows.h>

#include <string>
#include <vector>

#include "framework_test_support.h"
#include "gtest/gtest.h"
#include "tessark/com_ptr.h"
#include "tessark/com_server.h"
#include "tessark/result.h"
#include "tessark/value.h"
#include "tessark/value_set.h"
#include "test_collections.h"

namespace Korval::Tessark {
namespace {

using Building::DeserializeDictionary;
using Building::SerializeDictionary;
using Testing::T_TestPage;

constexpr GUID kGain = {0x00000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr GUID kNested = {0x00000002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
constexpr GUID kInner = {0x00000003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
constexpr GUID kKept = {0x00000004, 0, 0, {0, 0, 0, 0, 0, 0, 0, 4}};

class SerializationTest : public FrameworkTest {
 protected:
  static TComPtr<IValueSet> NewSet(const GUID& clsid = CLSID_ValueSet) {
    TComPtr<IValueSet> set;
    EXPECT_EQ(S_OK, CreateClassObject(clsid, IValueSet::kIid, set.OutVoid()));
    return set;
  }
  // {gain: 1.5, nested: {inner: 7}} with the nested set of `nestedClass`.
  static TComPtr<IValueSet> Sample(const GUID& nestedClass) {
    TComPtr<IValueSet> set = NewSet();
    // 1.5 is 0x3FF8000000000000, stored lowest byte first: six zero bytes, then F8 and 3F. The
    // length is passed because a text function would stop at the first zero.
    EXPECT_EQ(S_OK, set->SetValueData(kGain, ValueType_FLOAT64, "\0\0\0\0\0\0\xf8\x3f", 8));
    TComPtr<IValueSet> nested = NewSet(nestedClass);
    EXPECT_EQ(S_OK, nested->SetValueData(kInner, ValueType_SINT32, "\7\0\0\0", 4));
    EXPECT_EQ(S_OK, set->SetValueGUID(kNested, nested.Get()));
    return set;
  }
  // Also answers "<absent>" for an entry that is no IValue, so a failed read differs visibly from
  // a value with no bytes.
  static std::string Read(IValueSet* set, const GUID& key) {
    TComPtr<IValue> value;
    if (FAILED(set->GetValueGUID(key, IID_IValue, value.OutVoid()))) return "<absent>";
    return BytesOf(value.Get());
  }
};

// Written, then read into a set that already holds a nested set under the
// stored key: that very object is refilled, keys the stream does not
// mention stay, plain values are replaced.
TEST_F(SerializationTest, RoundTripRefillsAnExistingNestedSetInPlace) {
  TComPtr<IValueSet> source = Sample(CLSID_LockableValueSet);
  TComPtr<T_TestPage> pages = T_TestPage::NewRoot();
  ASSERT_EQ(S_OK, SerializeDictionary(pages.Get(), source.Get()));
  ASSERT_NE(nullptr, pages->Values());
  // The nested set must not appear on the values page; it is counted among the sub-pages below.
  EXPECT_EQ(1, pages->Values()->GetCount()) << "the plain value";
  ASSERT_EQ(1u, pages->SubPageCount());
  T_TestPage* sub = pages->SubPage(kNested);
  ASSERT_NE(nullptr, sub);
  GUID tag;
  ASSERT_EQ(S_OK, sub->GetObjectCLSID(&tag));
  EXPECT_TRUE(tag == CLSID_LockableValueSet);
  EXPECT_EQ(1, sub->Commits());
  // The value page receives the live value objects.
  TComPtr<IValue> live;
  TComPtr<IValue> written;
  ASSERT_EQ(S_OK, source->GetValueGUID(kGain, IID_IValue, live.OutVoid()));
  ASSERT_EQ(S_OK, pages->Values()->GetValueGUID(kGain, IID_IValue, written.OutVoid()));
  // Equal pointers show that writing shares the value object instead of copying it.
  EXPECT_EQ(live.Get(), written.Get());

  TComPtr<IValueSet> target = NewSet();
  // Deliberately of another class than the stored lockable set, to bring about the class warning.
  TComPtr<IValueSet> existing = NewSet(CLSID_UnsafeValueSet);
  ASSERT_EQ(S_OK, existing->SetValueData(kInner, ValueType_SINT32, "\1\0\0\0", 4));
  ASSERT_EQ(S_OK, existing->SetValueData(kKept, ValueType_SINT32, "\2\0\0\0", 4));
  ASSERT_EQ(S_OK, target->SetValueGUID(kNested, existing.Get()));
  // Starts as a four-byte integer, so the later FLOAT64 check proves that type and bytes were both
  // replaced.
  ASSERT_EQ(S_OK, target->SetValueData(kGain, ValueType_SINT32, "\0\0\0\0", 4));
  ASSERT_EQ(S_OK, target->SetValueData(kKept, ValueType_SINT32, "\3\0\0\0", 4));
  // DeserializeDictionary reads the level once at its start, so the warning bit has to be on
  // before the call.
  SetGlobalObserverLevel(kTraceError | kTraceWarning);
  // Called to discard lines logged so far, so that the comparison at the end sees just those of
  // the read.
  Lines();
  pages->StartReading();
  ASSERT_EQ(S_OK, DeserializeDictionary(pages.Get(), target.Get()));

  // Gain, nested and kept: the first two were matched by key, so nothing was added.
  EXPECT_EQ(3, target->GetCount());
  EXPECT_EQ(Read(source.Get(), kGain), Read(target.Get(), kGain));
  GUID type;
  ASSERT_EQ(S_OK, target->GetDataType(kGain, &type));
  EXPECT_TRUE(type == ValueType_FLOAT64);
  EXPECT_EQ(BytesOfDatum(3), Read(target.Get(), kKept));
  TComPtr<IValueSet> nested;
  ASSERT_EQ(S_OK, target->GetValueGUID(kNested, IValueSet::kIid, nested.OutVoid()));
  EXPECT_EQ(existing.Get(), nested.Get()) << "refilled in place";
  EXPECT_EQ(BytesOfDatum(7), Read(existing.Get(), kInner));
  EXPECT_EQ(BytesOfDatum(2), Read(existing.Get(), kKept));
  const std::vector<std::string> expected = {"] -WARN- Difference in CLSID\n"};
  EXPECT_EQ(expected, Lines()) << "stored lockable, present unsafe";
}

TEST_F(SerializationTest, MissingNestedSetsAreMadeByTheirClass) {
  TComPtr<IValueSet> source = Sample(CLSID_UnsafeValueSet);
  TComPtr<T_TestPage> pages = T_TestPage::NewRoot();
  ASSERT_EQ(S_OK, SerializeDictionary(pages.Get(), source.Get()));
  pages->StartReading();
  // An empty target forces the path that creates the nested object; its class must then come from
  // the stored tag.
  TComPtr<IValueSet> target = NewSet();
  ASSERT_EQ(S_OK, DeserializeDictionary(pages.Get(), target.Get()));
  TComPtr<IValueSet> nested;
  ASSERT_EQ(S_OK, target->GetValueGUID(kNested, IValueSet::kIid, nested.OutVoid()));
  GUID clsid;
  ASSERT_EQ(S_OK, GetObjectCLSID(nested.Get(), &clsid));
  EXPECT_TRUE(clsid == CLSID_UnsafeValueSet);
  EXPECT_EQ(BytesOfDatum(7), Read(nested.Get(), kInner));

  // A stored class that names no class fails the whole call.
  const GUID noClass = {0x5D1E40FF, 0x7A11, 0x4C0D, {0x9E, 0x21, 0, 0, 0, 0, 0x40, 0xFF}};
  // Retags the stored sub-page, leaving its content intact, so the failure comes from creating the
  // object.
  ASSERT_EQ(S_OK, pages->SubPage(kNested)->SetObjectCLSID(noClass));
  TComPtr<IValueSet> fresh = NewSet();
  Lines();
  EXPECT_EQ(E_NOINTERFACE, DeserializeDictionary(pages.Get(), fresh.Get()));
  const std::vector<std::string> lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ("] -ERROR- \a0x80004002 CreateClassObject: No such interface supported\n", lines.back());
  // The values page is copied before the sub-pages are read, so gain is already in the set when
  // creating the nested one fails.
  EXPECT_EQ(1, fresh->GetCount()) << "what was stored before the failure stays";
}

TEST_F(SerializationTest, EmptySetAndMissingArguments) {
  TComPtr<T_TestPage> pages = T_TestPage::NewRoot();
  TComPtr<IValueSet> empty = NewSet();
  ASSERT_EQ(S_OK, SerializeDictionary(pages.Get(), empty.Get()));
  // Sub-pages are opened per serializable entry, and an empty set has none.
  EXPECT_EQ(1, pages->Opened()) << "the value page, nothing else";
  EXPECT_EQ(0, pages->Values()->GetCount());
  pages->StartReading();
  TComPtr<IValueSet> target = NewSet();
  ASSERT_EQ(S_OK, DeserializeDictionary(pages.Get(), target.Get()));
  EXPECT_EQ(0, target->GetCount());

  EXPECT_EQ(E_POINTER, SerializeDictionary(nullptr, empty.Get()));
  EXPECT_EQ(E_POINTER, SerializeDictionary(pages.Get(), nullptr));
  // Here \a is the bell character and the 0x after it is ordinary text, not part of the escape.
  const std::vector<std::string> expected = {"] -ERROR- \a0x80004003 pWriter: Invalid pointer\n",
                                             "] -ERROR- \a0x80004003 pSet: Invalid pointer\n"};
  EXPECT_EQ(expected, Lines());
}

TEST_F(SerializationTest, CopyElementsShallowAndDeep) {
  TComPtr<IValueSet> source = Sample(CLSID_ValueSet);
  // Copying a set onto itself succeeds and keeps both entries, even with the deep flag.
  EXPECT_EQ(S_OK, CopyElements(source.Get(), source.Get(), true));
  EXPECT_EQ(2, source->GetCount());

  TComPtr<IValueSet> shallow = NewSet();
  ASSERT_EQ(S_OK, CopyElements(source.Get(), shallow.Get(), false));
  TComPtr<IValueSet> deep = NewSet();
  // A key the source lacks, to show that copying merges into the target: one kept entry plus two
  // copied make 3.
  ASSERT_EQ(S_OK, deep->SetValueData(kKept, ValueType_SINT32, "\3\0\0\0", 4));
  ASSERT_EQ(S_OK, CopyElements(source.Get(), deep.Get(), true));
  EXPECT_EQ(3, deep->GetCount()) << "other entries stay";
  for (const GUID& key : {kGain, kNested}) {
    TComPtr<IUnknown> original;
    TComPtr<IUnknown> shared;
    TComPtr<IUnknown> copied;
    // Fetched as IUnknown because COM promises one stable pointer per object for that interface
    // alone, which makes the pointer comparisons below meaningful.
    ASSERT_EQ(S_OK, source->GetValueGUID(key, IID_IUnknown, original.OutVoid()));
    ASSERT_EQ(S_OK, shallow->GetValueGUID(key, IID_IUnknown, shared.OutVoid()));
    ASSERT_EQ(S_OK, deep->GetValueGUID(key, IID_IUnknown, copied.OutVoid()));
    EXPECT_EQ(original.Get(), shared.Get());
    EXPECT_NE(original.Get(), copied.Get());
  }
  EXPECT_EQ(Read(source.Get(), kGain), Read(deep.Get(), kGain));
  TComPtr<IValueSet> nestedCopy;
  ASSERT_EQ(S_OK, deep->GetValueGUID(kNested, IValueSet::kIid, nestedCopy.OutVoid()));
  // The clone of the nested set carries its content along: the inner 7 is there.
  EXPECT_EQ(BytesOfDatum(7), Read(nestedCopy.Get(), kInner));
}

TEST_F(SerializationTest, CopyValueFailures) {
  TComPtr<IValue> empty = NewValue();
  TComPtr<IValue> target = NewValue();
  // A value that was never set has nothing to copy, and the error comes back as the result.
  EXPECT_EQ(E_FAIL, CopyValue(empty.Get(), target.Get()));
  TComPtr<IValue> source = ValueOf(ValueType_SINT32, 5);
  TComPtr<IValue> readOnly = ValueOf(ValueType_SINT32, 6, CLSID_ReadOnlyValue);
  Lines();
  // The source can be read, so the refusal comes from the target's SetValue. Two lines are logged,
  // and the second names that step.
  EXPECT_EQ(E_ACCESSDENIED, CopyValue(source.Get(), readOnly.Get()));
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("] -ERROR- \a0x80070005 SetValue: General access denied error\n", lines[1]);
  ASSERT_EQ(S_OK, CopyValue(source.Get(), target.Get()));
  EXPECT_EQ(BytesOfDatum(5), BytesOf(target.Get()));

  TComPtr<IValue> clone;
  ASSERT_EQ(S_OK, CloneValue(source.Get(), clone.Out()));
  // The clone is a separate object with the same bytes.
  EXPECT_NE(source.Get(), clone.Get());
  EXPECT_EQ(BytesOfDatum(5), BytesOf(clone.Get()));
  EXPECT_EQ(E_POINTER, CloneValue(nullptr, clone.Out()));
}

}  // namespace
}  // namespace Korval::Tessark
