/*
 * Tests the key-to-value sets that are created by class identifier and used through their
 * interfaces. The parameterized suite runs each test for three set classes; a second fixture
 * covers the lock and an additional identifier. The tests pin down exact modification counts,
 * reference counts and error lines, so how much a change counts and which misses stay quiet are
 * part of the checked behaviour. Lines() takes what has been collected so far, so its calls also
 * mark where the next check begins.
 */
#include "tessark/value_set.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework_test_support.h"
#include "gtest/gtest.h"
#include "tessark/com_ptr.h"
#include "tessark/com_server.h"
#include "tessark/enumerator.h"
#include "tessark/guid.h"
#include "tessark/result.h"

namespace Korval::Tessark {
namespace {

// kA, kB and kC ascend in the sets' key order, which the enumerator and index checks rely on.
// kAbsent is never stored.
constexpr GUID kA = {0x00000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr GUID kB = {0x00000002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0x02}};
constexpr GUID kC = {0x00000003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0x03}};
constexpr GUID kAbsent = {0x0000FFFF, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0xFF}};

struct SetClass {
  const GUID* clsid;
  // Only its length is compared, in NewSetIsEmpty.
  const char* objectName;
  const char* className;  // as the trace locations spell it
};

const SetClass kSetClasses[] = {
    {&CLSID_ValueSet, "ValueSet", "T_ValueSet"},
    {&CLSID_LockableValueSet, "LockableValueSet", "T_LockableValueSet"},
    {&CLSID_UnsafeValueSet, "UnsafeValueSet", "T_UnsafeValueSet"},
};

class ValueSetTest : public FrameworkTest, public testing::WithParamInterface<SetClass> {
 protected:
  TComPtr<IValueSet> NewSet() {
    TComPtr<IValueSet> set;
    EXPECT_EQ(S_OK, CreateClassObject(*GetParam().clsid, IValueSet::kIid, set.OutVoid()));
    return set;
  }
  // The start value -1 cannot pass for a real count, so a call that succeeds without writing shows
  // up in the caller's comparison.
  static int32_t Counter(IUnknown* set) {
    TComPtr<IModifiedCounter> counter;
    EXPECT_EQ(S_OK, QueryInto(set, counter));
    int32_t value = -1;
    EXPECT_EQ(S_OK, counter->GetModifiedCounter(&value));
    return value;
  }
  static std::vector<GUID> Keys(IValueSet* set) {
    TComPtr<IEnumeratorGUID> walk;
    EXPECT_EQ(S_OK, set->GetEnumerator(IEnumeratorGUID::kIid, walk.OutVoid()));
    return CollectGuids(walk.Get());
  }
};

TEST_P(ValueSetTest, NewSetIsEmpty) {
  TComPtr<IValueSet> set = NewSet();
  EXPECT_EQ(0, set->GetCount());
  EXPECT_EQ(0, Counter(set.Get()));
  EXPECT_EQ(S_FALSE, set->IsReadOnly());
  EXPECT_EQ(S_FALSE, set->ContainsGUID(kA));
  TComPtr<IValue> asValue;
  ASSERT_EQ(S_OK, QueryInto(set.Get(), asValue));
  EXPECT_TRUE(TypeOf(asValue.Get()) == ValueType_Container);
  TComPtr<IObjectIdentity> identity;
  ASSERT_EQ(S_OK, QueryInto(set.Get(), identity));
  // A null buffer asks for the length, and the terminator is not counted: "ValueSet" gives 8.
  EXPECT_EQ(static_cast<HRESULT>(strlen(GetParam().objectName)), identity->GetObjectName(nullptr, 0));
  GUID clsid;
  EXPECT_EQ(S_OK, identity->GetObjectCLSID(&clsid));
  EXPECT_TRUE(clsid == *GetParam().clsid);
  // One table under the four identifiers.
  for (const GUID& iid : {IDictionaryGUID::kIid, ICollectionGUID::kIid, IEnumerable::kIid}) {
    TComPtr<IUnknown> face;
    ASSERT_EQ(S_OK, set->QueryInterface(iid, face.OutVoid()));
    EXPECT_EQ(static_cast<IUnknown*>(set.Get()), face.Get());
  }
  TComPtr<ILockable> lockable;
  // Only the lockable class shows ILockable; the other two have to refuse it.
  EXPECT_EQ(*GetParam().clsid == CLSID_LockableValueSet ? S_OK : E_NOINTERFACE, QueryInto(set.Get(), lockable));
}

// Each accepted store counts two, also when nothing changes; the set holds
// exactly one reference per stored object.
TEST_P(ValueSetTest, StoringCountsAndHoldsReferences) {
  TComPtr<IValueSet> set = NewSet();
  TComPtr<IValue> v = ValueOf(ValueType_SINT32, 1);
  TComPtr<IValue> w = ValueOf(ValueType_SINT32, 2);
  // Release returns the count that is left, so a pair of AddRef and Release reads it without
  // changing it. A value held by its local pointer and once by the set gives 2.
  const auto references = [](IUnknown* object) {
    object->AddRef();
    return object->Release();
  };
  ASSERT_EQ(S_OK, set->SetValueGUID(kA, v.Get()));
  EXPECT_EQ(1, set->GetCount());
  EXPECT_EQ(2, Counter(set.Get()));
  EXPECT_EQ(2u, references(v.Get()));
  // Storing the same object again under its key raises the counter from 2 to 4, but must not leave
  // a second reference behind.
  ASSERT_EQ(S_OK, set->SetValueGUID(kA, v.Get()));
  EXPECT_EQ(1, set->GetCount());
  EXPECT_EQ(4, Counter(set.Get()));
  EXPECT_EQ(2u, references(v.Get()));
  // Replacing releases the old object: v falls back to its local reference and w gains the set's.
  ASSERT_EQ(S_OK, set->SetValueGUID(kA, w.Get()));
  EXPECT_EQ(1u, references(v.Get()));
  EXPECT_EQ(2u, references(w.Get()));

  TComPtr<IValue> back;
  ASSERT_EQ(S_OK, set->GetValueGUID(kA, IID_IValue, back.OutVoid()));
  EXPECT_EQ(w.Get(), back.Get());
  // Drops the extra reference to w; with it, the later check for a count of 1 after the removal
  // would see 2.
  back.Reset();
  // Points at itself as a marker, so an unchanged pointer proves that a miss does not write the
  // output.
  void* untouched = &untouched;
  EXPECT_EQ(E_TESSARK_NOT_FOUND, set->GetValueGUID(kAbsent, IID_IValue, &untouched));
  EXPECT_EQ(&untouched, untouched);

  // An object without IValue is refused and changes nothing.
  TComPtr<IEnumerator> notAValue;
  // An enumerator serves as a handy object that does not implement IValue.
  ASSERT_EQ(S_OK, set->GetEnumerator(IEnumerator::kIid, notAValue.OutVoid()));
  EXPECT_EQ(E_NOINTERFACE, set->SetValueGUID(kB, notAValue.Get()));
  EXPECT_EQ(E_POINTER, set->SetValueGUID(kB, nullptr));
  EXPECT_EQ(1, set->GetCount());
  // Three accepted stores at two each make 6; the two refused ones added nothing.
  EXPECT_EQ(6, Counter(set.Get()));
  const std::vector<std::string> expected = {
      "] -ERROR- \a0x80004002 item-object must be IValue: No such interface supported\n",
      "] -ERROR- \a0x80004003 value: Invalid pointer\n"};
  // Exactly two lines also proves that the failed lookup of kAbsent was quiet.
  EXPECT_EQ(expected, Lines());

  // Removing an absent key succeeds and still counts one, taking 6 to 7; the real removal makes 8
  // and the clear 9.
  EXPECT_EQ(S_OK, set->RemoveGUID(kAbsent));
  EXPECT_EQ(7, Counter(set.Get()));
  EXPECT_EQ(S_OK, set->RemoveGUID(kA));
  EXPECT_EQ(0, set->GetCount());
  EXPECT_EQ(1u, references(w.Get()));
  TComPtr<IClearable> clearable;
  ASSERT_EQ(S_OK, QueryInto(set.Get(), clearable));
  EXPECT_EQ(S_OK, clearable->Clear());
  EXPECT_EQ(9, Counter(set.Get())) << "a clear of an empty set counts too";
}

TEST_P(ValueSetTest, TypedDataUnderKeys) {
  TComPtr<IValueSet> set = NewSet();
  const int32_t seven = 7;
  ASSERT_EQ(S_OK, set->SetValueData(kA, ValueType_SINT32, &seven, 4));
  EXPECT_EQ(1, set->GetCount());
  // Storing raw data counts one, where SetValueGUID counts two.
  EXPECT_EQ(1, Counter(set.Get()));
  int32_t read = 0;
  // Success is the number of bytes read, 4, and not S_OK; a caller testing for S_OK would take it
  // for a failure.
  EXPECT_EQ(4, set->GetValueData(kA, ValueType_SINT32, &read, 4));
  EXPECT_EQ(7, read);
  GUID type;
  EXPECT_EQ(S_OK, set->GetDataType(kA, &type));
  EXPECT_TRUE(type == ValueType_SINT32);
  TComPtr<IObjectIdentity> made;
  // SetValueData made a value object of its own for the entry, and it can be fetched like a stored
  // one.
  ASSERT_EQ(S_OK, set->GetValueGUID(kA, IObjectIdentity::kIid, made.OutVoid()));
  GUID clsid;
  ASSERT_EQ(S_OK, made->GetObjectCLSID(&clsid));
  EXPECT_TRUE(clsid == CLSID_Value);

  // The present value takes the new data; a refused write counts nothing.
  ASSERT_EQ(S_OK, set->SetValueData(kA, ValueType_SINT64, "12345678", 8));
  EXPECT_EQ(2, Counter(set.Get()));
  // A null type is refused before an entry appears, so kB stays absent and the counter stays at 2.
  EXPECT_EQ(E_INVALIDARG, set->SetValueData(kB, GUID_NULL, "x", 1));
  EXPECT_EQ(S_FALSE, set->ContainsGUID(kB)) << "no entry for refused data";
  EXPECT_EQ(2, Counter(set.Get()));
  // Drops the line of the refused write, so the check below covers only the two misses.
  Lines();
  EXPECT_EQ(E_TESSARK_NOT_FOUND, set->GetValueData(kB, ValueType_SINT32, &read, 4));
  EXPECT_EQ(E_TESSARK_NOT_FOUND, set->GetDataType(kB, &type));
  EXPECT_TRUE(Lines().empty()) << "absent keys are answered quietly";
}

TEST_P(ValueSetTest, KeysInSignedEightByteOrder) {
  TComPtr<IValueSet> set = NewSet();
  // In memory Data1, Data2 and Data3 form the first eight bytes, and on little-endian Windows the
  // 0x8000 in Data3 sets their top bit. Read as a signed number that is the lowest value there is;
  // an unsigned comparison would put this key last.
  const GUID negativeHigh = {0x00000000, 0x0000, 0x8000, {0, 0, 0, 0, 0, 0, 0, 0}};
  const GUID one = {0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 1}};
  const GUID ffff = {0xFFFFFFFF, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};
  const GUID first = {0x00000001, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};
  TComPtr<IValue> v = ValueOf(ValueType_SINT32, 0);
  // One object goes in under all four keys, in an order other than the expected one, so the result
  // cannot come from insertion order.
  for (const GUID& key : {ffff, one, first, negativeHigh}) ASSERT_EQ(S_OK, set->SetValueGUID(key, v.Get()));
  // The first halves read as the lowest negative number, 0, 1 and 4294967295. Comparing bytes from
  // the left would put ffff, which starts with FF, after first as well, but negativeHigh between
  // the others.
  const std::vector<GUID> expected = {negativeHigh, one, first, ffff};
  EXPECT_EQ(expected, Keys(set.Get()));

  // The first key, in this order, under which the object is stored.
  GUID key = kAbsent;
  // The object is stored four times, so the lookup has to pick one; the lowest key wins.
  EXPECT_EQ(S_OK, set->GetValueIdentifier(v.Get(), &key));
  EXPECT_TRUE(key == negativeHigh);
  // Holds the same type and data as v, so the miss shows that objects are matched by identity and
  // not by content.
  TComPtr<IValue> stranger = ValueOf(ValueType_SINT32, 0);
  EXPECT_EQ(E_TESSARK_NOT_FOUND, set->GetValueIdentifier(stranger.Get(), &key));
  // A miss overwrites the output with GUID_NULL, unlike GetValueGUID, which leaves its output
  // alone.
  EXPECT_TRUE(key == GUID_NULL);
}

TEST_P(ValueSetTest, EnumeratorWalksAndIsInvalidatedByChanges) {
  TComPtr<IValueSet> set = NewSet();
  TComPtr<IEnumeratorGUID> empty;
  ASSERT_EQ(S_OK, set->GetEnumerator(IEnumeratorGUID::kIid, empty.OutVoid()));
  GUID key;
  // A fresh enumerator stands before the first key, so there is no current one until MoveNext has
  // succeeded.
  EXPECT_EQ(E_FAIL, empty->GetCurrentGUID(&key));
  // Reaching the end gives S_FALSE once; moving again from there is E_FAIL.
  EXPECT_EQ(S_FALSE, empty->MoveNext());
  EXPECT_EQ(E_FAIL, empty->MoveNext());
  // A single line for three calls: only GetCurrentGUID was raised as an error, while both moves
  // stayed silent.
  const std::vector<std::string> atEnd = {"] -ERROR- \a0x80004005 Enumerator at End: Failed; Unspecified error\n"};
  EXPECT_EQ(atEnd, Lines()) << "past the end is answered quietly";

  // kB goes in before kA, yet the walk below has to begin with kA.
  ASSERT_EQ(S_OK, set->SetValueGUID(kB, ValueOf(ValueType_GUID, kC).Get()));
  ASSERT_EQ(S_OK, set->SetValueGUID(kA, ValueOf(ValueType_SINT32, 5).Get()));
  TComPtr<IEnumerator> walk;
  ASSERT_EQ(S_OK, set->GetEnumerator(IEnumerator::kIid, walk.OutVoid()));
  TComPtr<IEnumeratorGUID> walkGuid;
  ASSERT_EQ(S_OK, QueryInto(walk.Get(), walkGuid));
  EXPECT_EQ(S_OK, walk->MoveNext());
  TComPtr<IValue> current;
  ASSERT_EQ(S_OK, walk->GetCurrent(IID_IValue, current.OutVoid()));
  // The current item of a set's own enumerator is the key wrapped in a value, not the value stored
  // under it.
  EXPECT_EQ(BytesOfDatum(kA), BytesOf(current.Get()));
  EXPECT_EQ(E_ACCESSDENIED, current->SetValue(ValueType_GUID, &kB, 16)) << "a read-only copy of the key";
  TComPtr<IValue> again;
  ASSERT_EQ(S_OK, walk->GetCurrent(IID_IValue, again.OutVoid()));
  EXPECT_NE(current.Get(), again.Get());
  // Moves the same position on to kB through the other interface, so the next move through walk is
  // already the end.
  EXPECT_EQ(S_OK, walkGuid->MoveNext()) << "one state under both faces";
  EXPECT_EQ(S_OK, walk->MoveNext() == S_FALSE ? S_OK : E_FAIL);
  EXPECT_EQ(E_FAIL, walk->MoveNext());
  // Reset goes back to before the first key, also from past the end, so a MoveNext has to follow
  // before reading.
  EXPECT_EQ(S_OK, walk->Reset());
  EXPECT_EQ(S_OK, walkGuid->MoveNext());
  EXPECT_EQ(S_OK, walkGuid->GetCurrentGUID(&key));
  EXPECT_TRUE(key == kA);
  Lines();

  // Every change of the set invalidates older enumerators for good.
  TComPtr<IModifiable> modifiable;
  ASSERT_EQ(S_OK, QueryInto(set.Get(), modifiable));
  // Includes changes that alter no entry, such as removing an absent key or touching the counter,
  // because these have to invalidate enumerators too.
  const std::vector<std::function<HRESULT()>> changes = {
      [&] { return set->SetValueGUID(kC, ValueOf(ValueType_SINT32, 1).Get()); },
      [&] { return set->SetValueData(kC, ValueType_SINT32, "abcd", 4); },
      [&] { return set->RemoveGUID(kAbsent); },
      [&] { return set->Clear(); },
      [&] { return modifiable->TouchModified(); },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    TComPtr<IEnumeratorGUID> older;
    // Taken anew in each round, before the change, so that just this one change can be the reason
    // for the refusal.
    ASSERT_EQ(S_OK, set->GetEnumerator(IEnumeratorGUID::kIid, older.OutVoid()));
    ASSERT_EQ(S_OK, changes[i]()) << i;
    EXPECT_EQ(E_ACCESSDENIED, older->MoveNext()) << i;
    EXPECT_EQ(E_ACCESSDENIED, older->Reset()) << i;
    EXPECT_EQ(E_ACCESSDENIED, older->MoveNext()) << i << ": Reset takes no new snapshot";
    const std::vector<std::string> lines = Lines();
    // One line for each of the three refused calls; the ASSERT also protects the access to
    // lines[0].
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(
        "] -ERROR- \a0x80070005 List was modified, the enumerator is invalid now: General access denied error\n",
        lines[0]);
    TComPtr<IEnumeratorGUID> newer;
    ASSERT_EQ(S_OK, set->GetEnumerator(IEnumeratorGUID::kIid, newer.OutVoid()));
    // Only the refusal is excluded, since the result differs by round: after Clear the set is
    // empty and the first move gives S_FALSE.
    EXPECT_NE(E_ACCESSDENIED, newer->MoveNext()) << i;
  }
}

TEST_P(ValueSetTest, ValueEnumeratorAndLists) {
  TComPtr<IValueSet> set = NewSet();
  ASSERT_EQ(S_OK, set->SetValueGUID(kA, ValueOf(ValueType_GUID, kC).Get()));
  ASSERT_EQ(S_OK, set->SetValueGUID(kB, ValueOf(ValueType_SINT32, 3).Get()));
  ASSERT_EQ(S_OK, set->SetValueGUID(kC, ValueOf(ValueType_SINT32, 4).Get()));

  TComPtr<IEnumerator> values;
  ASSERT_EQ(S_OK, set->GetValues(IEnumerator::kIid, values.OutVoid()));
  TComPtr<IEnumeratorGUID> valuesGuid;
  ASSERT_EQ(S_OK, QueryInto(values.Get(), valuesGuid));
  ASSERT_EQ(S_OK, values->MoveNext());
  GUID held;
  // The answer is the size of the data read, 16 bytes, as GetValueData would give, and not S_OK.
  EXPECT_EQ(16, valuesGuid->GetCurrentGUID(&held)) << "the GUID held in the value, not the key";
  EXPECT_TRUE(held == kC);
  ASSERT_EQ(S_OK, values->MoveNext());
  // The value under kB is a four-byte number and cannot be read as a GUID, though the enumerator
  // itself stands on a valid item.
  EXPECT_EQ(E_INVALIDARG, valuesGuid->GetCurrentGUID(&held));
  void* none = &none;
  EXPECT_EQ(E_NOINTERFACE, set->GetValues(IEnumeratorGUID::kIid, &none)) << "a value list is made for it";

  TComPtr<IListGUID> keys;
  ASSERT_EQ(S_OK, set->GetKeys(IListGUID::kIid, keys.OutVoid()));
  GUID key;
  // Indexes start at 0 and follow the key order, so 2 is the third key, kC.
  EXPECT_EQ(S_OK, keys->GetGUIDAt(2, &key));
  EXPECT_TRUE(key == kC);
  Lines();
  // 3 is the first index past the end of three keys. Out of range is quiet on the key list, while
  // the value list below raises it.
  EXPECT_EQ(E_INVALIDARG, keys->GetGUIDAt(3, &key));
  EXPECT_EQ(E_INVALIDARG, keys->GetGUIDAt(-1, &key));
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(S_OK, keys->IsReadOnly());
  EXPECT_EQ(E_ACCESSDENIED, keys->InsertGUID(0, kA));
  EXPECT_EQ(E_NOTIMPL, keys->IndexOfGUID(kA, nullptr));
  EXPECT_EQ(S_OK, keys->ContainsGUID(kB));
  ASSERT_EQ(S_OK, set->RemoveGUID(kB));
  // The list was made while there were three keys, so 2 shows that it reads the set on each call.
  EXPECT_EQ(2, keys->GetCount()) << "a live view";
  EXPECT_EQ(S_FALSE, keys->ContainsGUID(kB));

  TComPtr<IList> list;
  ASSERT_EQ(S_OK, set->GetValues(IList::kIid, list.OutVoid()));
  TComPtr<IValue> item;
  // With kB gone, index 1 is the value under kC, which is 4; before the removal it was the 3 under
  // kB.
  ASSERT_EQ(S_OK, list->GetItemAt(1, IID_IValue, item.OutVoid()));
  EXPECT_EQ(BytesOfDatum(4), BytesOf(item.Get()));
  EXPECT_EQ(E_INVALIDARG, list->GetItemAt(2, IID_IValue, item.OutVoid()));
  EXPECT_EQ(E_NOTIMPL, list->Insert(0, nullptr));
  EXPECT_EQ(E_ACCESSDENIED, list->Add(nullptr));
  const std::vector<std::string> lines = Lines();
  // The five are InsertGUID, IndexOfGUID, the GetItemAt past the end, Insert and Add, in that
  // order, which makes lines[2] the index error.
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ("] -ERROR- \a0x80070005 InsertGUID() - Readonly collection: General access denied error\n", lines[0]);
  EXPECT_EQ("] -ERROR- \a0x80070057 index: One or more arguments are invalid\n", lines[2]);

  // Lists and enumerators keep the set alive.
  IValueSet* raw = set.Detach();
  EXPECT_EQ(2, list->GetCount());
  raw->Release();
  // Works only if the lists hold references to the set, as the test has given its own up.
  EXPECT_EQ(2, keys->GetCount());
}

TEST_P(ValueSetTest, IValueFaceIsRefused) {
  TComPtr<IValueSet> set = NewSet();
  TComPtr<IValue> asValue;
  ASSERT_EQ(S_OK, QueryInto(set.Get(), asValue));
  EXPECT_EQ(E_TESSARK_NOT_SUPPORTED, asValue->SetValue(ValueType_SINT32, "abcd", 4));
  EXPECT_EQ(E_NOTIMPL, set->AddGUID(kA));
  // Takes the whole lines, not just their ends as Lines() gives, because the location in front of
  // the message is checked below.
  const std::vector<std::string> lines = capture_.Take();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("] -ERROR- \a0x80500002 Call of IValueSet::IValue-Methode not supported: Not supported by this instance\n",
            LineEnd(lines[0]));
  EXPECT_NE(std::string::npos, lines[0].find("ObjectValueSet")) << lines[0];
}

TEST_P(ValueSetTest, CloneIsDeep) {
  TComPtr<IValueSet> set = NewSet();
  TComPtr<INamedObject> named;
  ASSERT_EQ(S_OK, QueryInto(set.Get(), named));
  ASSERT_EQ(S_OK, named->SetName("settings"));
  TComPtr<IValue> a = ValueOf(ValueType_SINT32, 10);
  ASSERT_EQ(S_OK, set->SetValueGUID(kA, a.Get()));
  // These bytes are 1.0 in little-endian order, 0x3FF0000000000000. The length is passed along
  // because the zero bytes would end a C string at once.
  ASSERT_EQ(S_OK, set->SetValueData(kB, ValueType_FLOAT64, "\0\0\0\0\0\0\xf0\x3f", 8));
  TComPtr<ICloneable> cloneable;
  ASSERT_EQ(S_OK, QueryInto(set.Get(), cloneable));
  TComPtr<IValueSet> clone;
  ASSERT_EQ(S_OK, cloneable->Clone(IValueSet::kIid, clone.OutVoid()));
  EXPECT_EQ(2, clone->GetCount());
  // The clone does not copy the counter: the original stands at 3, two for the object and one for
  // the data, while two stores of two make 4 here.
  EXPECT_EQ(4, Counter(clone.Get()));
  GUID clsid;
  ASSERT_EQ(S_OK, GetObjectCLSID(clone.Get(), &clsid));
  EXPECT_TRUE(clsid == *GetParam().clsid);
  TComPtr<INamedObject> cloneName;
  ASSERT_EQ(S_OK, QueryInto(clone.Get(), cloneName));
  // The name "settings" is not carried over; a length of 0 means that the clone has none.
  EXPECT_EQ(0, cloneName->GetName(nullptr, 0));
  TComPtr<IValue> copied;
  ASSERT_EQ(S_OK, clone->GetValueGUID(kA, IID_IValue, copied.OutVoid()));
  // Another object with the same bytes: the values are copied, not shared with the original.
  EXPECT_NE(a.Get(), copied.Get());
  EXPECT_EQ(BytesOfDatum(10), BytesOf(copied.Get()));

  // Compared after the refused clone, so a half-finished copy of the set or of its values would
  // show.
  const int32_t alive = Alive();
  void* none = &none;
  EXPECT_EQ(E_NOINTERFACE, cloneable->Clone(IEnumerator::kIid, &none));
  EXPECT_EQ(alive, Alive()) << "a refused clone leaves nothing alive";
  const std::vector<std::string> lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ("] -ERROR- \a0x80004002 querry: No such interface supported\n", lines.back());
}

// Names each instance after its class, so a failure tells which set it belongs to. gtest requires
// these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllGuards, ValueSetTest, testing::ValuesIn(kSetClasses),
                         [](const testing::TestParamInfo<SetClass>& info) { return std::string(info.param.className); });

class LockableValueSetTest : public FrameworkTest {};

// A client that holds the lock keeps other threads out until it unlocks,
// and may go on calling the set itself meanwhile.
TEST_F(LockableValueSetTest, LockHoldsOtherThreadsOff) {
  TComPtr<IValueSet> set;
  ASSERT_EQ(S_OK, CreateClassObject(CLSID_LockableValueSet, IValueSet::kIid, set.OutVoid()));
  TComPtr<ILockable> lockable;
  ASSERT_EQ(S_OK, QueryInto(set.Get(), lockable));
  ASSERT_EQ(S_OK, lockable->Lock());
  // The thread that holds the lock enters the set again here; a lock that cannot be taken twice by
  // its owner would hang at this line.
  ASSERT_EQ(S_OK, set->SetValueData(kA, ValueType_SINT32, "\1\0\0\0", 4));
  // Atomic, because it is written by the other thread while this one reads it.
  std::atomic<bool> done{false};
  std::thread other([&] {
    set->SetValueData(kB, ValueType_SINT32, "\2\0\0\0", 4);
    done = true;
  });
  // Gives the other thread time to get to its store, so that done would be true by now if the lock
  // had let it through.
  Sleep(100);
  EXPECT_FALSE(done) << "the other thread waits for Unlock";
  // Shows that the store itself is waiting, and not just the line after it that sets done.
  EXPECT_EQ(S_FALSE, set->ContainsGUID(kB));
  // Has to come before the join: the other thread cannot end while the lock is held, so the
  // reverse order would wait forever.
  ASSERT_EQ(S_OK, lockable->Unlock());
  other.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(S_OK, set->ContainsGUID(kB));
}

// The second record of the value-set class makes the same class.
TEST_F(LockableValueSetTest, SecondValueSetIdentifierMakesAValueSet) {
  TComPtr<IValueSet> set;
  ASSERT_EQ(S_OK, CreateClassObject(CLSID_ValueSet2, IValueSet::kIid, set.OutVoid()));
  GUID clsid;
  ASSERT_EQ(S_OK, GetObjectCLSID(set.Get(), &clsid));
  // The object reports the first identifier, not the one it was created with, so code that
  // compares class identifiers sees one class.
  EXPECT_TRUE(clsid == CLSID_ValueSet);
}

}  // namespace
}  // namespace Korval::Tessark
