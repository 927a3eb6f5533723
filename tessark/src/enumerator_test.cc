/*
 * Checks the result codes, element order, owner references and trace lines of the static
 * identifier enumerator and of the enumerator list. The tests run in FrameworkTest, which compares
 * the count of living objects before and after, so the smart pointers local to a test must have
 * let go of everything when its body ends. Failures in creation and in reading the current element
 * come back as a result code and also leave a trace line, which Lines() takes out of the capture.
 * A refused MoveNext gives just its code, so it adds nothing to the expected lines.
 */
#include "tessark/enumerator.h"

#include <windows.h>

#include <string>
#include <vector>

#include "framework_test_support.h"
#include "gtest/gtest.h"
#include "tessark/com_ptr.h"
#include "tessark/com_server.h"
#include "tessark/value.h"
#include "tessark/value_set.h"
#include "test_collections.h"

namespace Korval::Tessark {

// The node list exists only in the tests: the plug-in registers none.
TESSARK_REGISTER_CLASS(TestNodeList, Testing::T_TestNodeList, CLSID_NodeList, "TestNodeList")

namespace {

using Building::CEnumeratorList;
using Building::CEnumeratorStaticGUID;

constexpr GUID kOne = {0x00000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr GUID kTwo = {0x00000002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
constexpr GUID kThree = {0x00000003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
// The static enumerator keeps the array's address instead of copying the elements, so these arrays
// stand at namespace scope and outlive every walk.
const GUID* const kTwoKeys[] = {&kOne, &kTwo};
const GUID* const kOneKey[] = {&kThree};

using EnumeratorTest = FrameworkTest;

TEST_F(EnumeratorTest, StaticEnumeratorWalksItsArray) {
  TComPtr<IEnumeratorGUID> empty;
  ASSERT_EQ(S_OK, CEnumeratorStaticGUID::CreateObject(IEnumeratorGUID::kIid, empty.OutVoid(), nullptr, kTwoKeys, 0));
  // With a count of 0 the first step goes from -1 to 0, which is already the end, hence S_FALSE.
  // The next call finds the index at the end and refuses.
  EXPECT_EQ(S_FALSE, empty->MoveNext());
  EXPECT_EQ(E_FAIL, empty->MoveNext());

  TComPtr<IEnumeratorGUID> walk;
  ASSERT_EQ(S_OK, CEnumeratorStaticGUID::CreateObject(IEnumeratorGUID::kIid, walk.OutVoid(), nullptr, kTwoKeys, 2));
  GUID id;
  EXPECT_EQ(E_FAIL, walk->GetCurrentGUID(&id)) << "before the first MoveNext";
  EXPECT_EQ(S_OK, walk->MoveNext());
  EXPECT_EQ(S_OK, walk->GetCurrentGUID(&id));
  EXPECT_TRUE(id == kOne);
  // The position is valid here, so the call gets as far as the pointer check; out of range it
  // would answer E_FAIL first.
  EXPECT_EQ(E_POINTER, walk->GetCurrentGUID(nullptr));
  TComPtr<IEnumerator> asEnumerator;
  ASSERT_EQ(S_OK, QueryInto(walk.Get(), asEnumerator));
  // Both interfaces belong to one object, so this step goes on from kOne to kTwo.
  EXPECT_EQ(S_OK, asEnumerator->MoveNext()) << "one state under both faces";
  TComPtr<IValue> value;
  ASSERT_EQ(S_OK, asEnumerator->GetCurrent(IID_IValue, value.OutVoid()));
  EXPECT_TRUE(TypeOf(value.Get()) == ValueType_GUID);
  EXPECT_EQ(BytesOfDatum(kTwo), BytesOf(value.Get()));
  EXPECT_EQ(S_FALSE, walk->MoveNext());
  EXPECT_EQ(E_FAIL, walk->GetCurrentGUID(&id));
  EXPECT_EQ(S_OK, walk->Reset());
  EXPECT_EQ(S_OK, walk->MoveNext());

  void* out = &out;
  // The array is checked before the count, so a valid array is needed to reach the refusal of -1.
  EXPECT_EQ(E_INVALIDARG, CEnumeratorStaticGUID::CreateObject(IEnumerator::kIid, &out, nullptr, kTwoKeys, -1));
  EXPECT_EQ(E_POINTER, CEnumeratorStaticGUID::CreateObject(IEnumerator::kIid, &out, nullptr, nullptr, 1));
  const std::vector<std::string> lines = Lines();
  // In order: reading before the start, the null pointer, reading past the end, and the two
  // refused creations. The texts begin at the closing bracket, so file and line number are not
  // compared.
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ("] -ERROR- \a0x80004005 enumerator is invalid: Failed; Unspecified error\n", lines[0]);
  EXPECT_EQ("] -ERROR- \a0x80004003 pguid: Invalid pointer\n", lines[1]);
  EXPECT_EQ("] -ERROR- \a0x80070057 count >= 0: One or more arguments are invalid\n", lines[3]);
  EXPECT_EQ("] -ERROR- \a0x80004003 elementArray: Invalid pointer\n", lines[4]);
}

TEST_F(EnumeratorTest, StaticEnumeratorKeepsItsOwner) {
  TComPtr<IValue> owner = NewValue();
  TComPtr<IEnumerator> walk;
  ASSERT_EQ(S_OK, CEnumeratorStaticGUID::CreateObject(IEnumerator::kIid, walk.OutVoid(), owner.Get(), kTwoKeys, 2));
  // AddRef and Release in a pair leave the count as it was, and Release returns it. The 2 is the
  // test's own reference plus the enumerator's.
  owner->AddRef();
  EXPECT_EQ(2u, owner->Release());
  // Destroying the enumerator gives its owner reference back, which leaves the 1 expected below.
  walk.Reset();
  owner->AddRef();
  EXPECT_EQ(1u, owner->Release());
}

// A list over enumerators of 2, 0 and 1 elements yields the 3 in order:
// static arrays, a value set's keys, and one seen only as IEnumeratorGUID.
TEST_F(EnumeratorTest, ListRunsThroughItsEnumerators) {
  TComPtr<IEnumerator> first;
  ASSERT_EQ(S_OK, CEnumeratorStaticGUID::CreateObject(IEnumerator::kIid, first.OutVoid(), nullptr, kTwoKeys, 2));
  TComPtr<IValueSet> emptySet;
  ASSERT_EQ(S_OK, CreateClassObject(CLSID_ValueSet, IValueSet::kIid, emptySet.OutVoid()));
  TComPtr<IEnumerator> second;
  ASSERT_EQ(S_OK, emptySet->GetEnumerator(IEnumerator::kIid, second.OutVoid()));
  TComPtr<IEnumerator> third;
  ASSERT_EQ(S_OK, CEnumeratorStaticGUID::CreateObject(IEnumerator::kIid, third.OutVoid(), nullptr, kOneKey, 1));
  // The empty second part must not show: the third step leaves the first part, passes the second
  // and returns kThree, all in one MoveNext.
  IUnknown* const parts[] = {first.Get(), second.Get(), third.Get()};
  TComPtr<IEnumeratorGUID> list;
  ASSERT_EQ(S_OK, CEnumeratorList::CreateObject(IEnumeratorGUID::kIid, list.OutVoid(), nullptr, parts, 3));
  const std::vector<GUID> expected = {kOne, kTwo, kThree};
  EXPECT_EQ(expected, CollectGuids(list.Get()));
  // No part is held after the walk, so this call goes to the node list's own enumerator and its
  // answer comes back unchanged.
  EXPECT_EQ(E_FAIL, list->MoveNext()) << "the last part answers past its end";

  // Again after a reset, reading the elements as values.
  ASSERT_EQ(S_OK, list->Reset());
  TComPtr<IEnumerator> asEnumerator;
  ASSERT_EQ(S_OK, QueryInto(list.Get(), asEnumerator));
  ASSERT_EQ(S_OK, asEnumerator->MoveNext());
  TComPtr<IValue> value;
  // The first part had run to its end. It yields kOne again because the list resets each part on
  // reaching it.
  ASSERT_EQ(S_OK, asEnumerator->GetCurrent(IID_IValue, value.OutVoid()));
  EXPECT_EQ(BytesOfDatum(kOne), BytesOf(value.Get()));
}

TEST_F(EnumeratorTest, ListRefusals) {
  void* out = &out;
  // A null array is refused even with a count of 0, while an array with nothing taken from it
  // makes an empty list.
  EXPECT_EQ(E_POINTER, CEnumeratorList::CreateObject(IEnumerator::kIid, &out, nullptr, nullptr, 0));
  IUnknown* const none[] = {nullptr};
  TComPtr<IEnumerator> list;
  ASSERT_EQ(S_OK, CEnumeratorList::CreateObject(IEnumerator::kIid, list.OutVoid(), nullptr, none, 0));
  EXPECT_EQ(S_FALSE, list->MoveNext());
  // Without a current part there is no interface to ask, so this is E_NOINTERFACE and not the
  // E_FAIL of the static enumerator.
  EXPECT_EQ(E_NOINTERFACE, list->GetCurrent(IID_IValue, &out));
  const std::vector<std::string> expected = {"] -ERROR- \a0x80004003 enumArray: Invalid pointer\n",
                                             "] -ERROR- \a0x80004002 IEnumerator not available: No such "
                                             "interface supported\n"};
  EXPECT_EQ(expected, Lines());
}

}  // namespace
}  // namespace Korval::Tessark
