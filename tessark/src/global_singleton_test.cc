/*
 * Checks the table of shared objects through its COM interfaces: how entries are made, aliased,
 * refused, listed and released. The first test also works on the process's singleton; the others
 * use a separate table from NewTable(). Return codes are checked beside the trace text from
 * Lines(), which also empties what it returns, so some tests call it just to drop earlier output.
 * T_OrderProbe objects report to gReleaseOrder when destroyed, which turns the order of releases
 * into a list that can be compared.
 */
#include "tessark/global_singleton.h"

#include <windows.h>

#include <string>
#include <vector>

#include "framework_test_support.h"
#include "gtest/gtest.h"
#include "tessark/com_ptr.h"
#include "tessark/com_server.h"
#include "tessark/enumerator.h"
#include "tessark/guid.h"
#include "tessark/result.h"
#include "tessark/value.h"
#include "tessark/value_set.h"

namespace Korval::Tessark {
namespace {

// With Data2 and Data3 zero, the first eight bytes of kKeyA and kKeyB read as 0x10 and 0x20, so
// kKeyA sorts first.
constexpr GUID kKeyA = {0x00000010, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0x0A}};
constexpr GUID kKeyB = {0x00000020, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0x0B}};
constexpr GUID kAlias = {0x00000030, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0x0C}};
// An identifier with no class registered for it, used to make creation fail.
constexpr GUID kNoClass = {0x5D1E00EE, 0x7A11, 0x4C0D, {0x9E, 0x21, 0, 0, 0, 0, 0, 0xEE}};

class GlobalSingletonTest : public FrameworkTest {
 protected:
  // An independent table, so that tests leave the process's alone.
  TComPtr<IGlobalSingleton> NewTable() {
    TComPtr<IGlobalSingleton> table;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(S_OK, CreateClassObject(CLSID_DebugSingleton, IGlobalSingleton::kIid, table.OutVoid()));
    return table;
  }
};

TEST_F(GlobalSingletonTest, ProcessSingletonIsTheSameObjectEveryTime) {
  // Has to be read before the creations below. Only if this test is the one that makes the
  // singleton does the count of living objects rise by one at the end.
  const bool existed = gbSingleton != nullptr;
  TComPtr<IGlobalSingleton> first;
  TComPtr<IGlobalSingleton> second;
  ASSERT_EQ(S_OK, CreateClassObject(CLSID_GlobalSingleton, IGlobalSingleton::kIid, first.OutVoid()));
  ASSERT_EQ(S_OK, CreateClassObject(CLSID_GlobalSingleton, IGlobalSingleton::kIid, second.OutVoid()));
  EXPECT_EQ(first.Get(), second.Get());
  TComPtr<IGlobalSingleton> debug = NewTable();
  EXPECT_NE(first.Get(), debug.Get());
  GUID clsid;
  EXPECT_EQ(S_OK, GetObjectCLSID(debug.Get(), &clsid));
  EXPECT_TRUE(clsid == CLSID_GlobalSingleton) << "a debug instance names the singleton's class";

  // The shared object of a class: made once, then the same.
  TComPtr<IValueSet> shared;
  TComPtr<IValueSet> again;
  ASSERT_EQ(S_OK, first->GetClassObject(CLSID_ValueSet, IValueSet::kIid, shared.OutVoid()));
  ASSERT_EQ(S_OK, second->GetClassObject(CLSID_ValueSet, IValueSet::kIid, again.OutVoid()));
  EXPECT_EQ(shared.Get(), again.Get());
  EXPECT_EQ(S_OK, first->ContainsClsid(CLSID_ValueSet));
  // Takes the value set out of the process's table again, so that it does not outlive the test.
  EXPECT_EQ(S_OK, first->UnregisterObject(CLSID_ValueSet));
  // The singleton lives until the server is taken down.
  if (!existed) ++aliveBefore_;
}

TEST_F(GlobalSingletonTest, RefusesFactoryAndSingletonIdentifiers) {
  TComPtr<IGlobalSingleton> table = NewTable();
  // Points at itself to have a recognizable value that is not null: if a refused call wrote to its
  // output, the comparison below would notice.
  void* out = &out;
  EXPECT_EQ(E_INVALIDARG, table->GetClassObject(CLSID_ObjectFactory, IID_IUnknown, &out));
  EXPECT_EQ(E_INVALIDARG, table->GetClassObject2(kAlias, CLSID_GlobalSingleton, IID_IUnknown, &out));
  EXPECT_EQ(&out, out);
  EXPECT_EQ(E_POINTER, table->GetClassObject(kKeyA, IID_IUnknown, nullptr));
  const std::vector<std::string> expected = {
      "] -ERROR- \a0x80070057 Not allowd CLSID by singleton: 1B51CDE4-D34F-4B43-9A8A-366ACC84A313 | Use "
      "CLSID_GlobalObjectFactory instead of CLSID_ObjectFactory: One or more arguments are invalid\n",
      "] -ERROR- \a0x80070057 Not allowd CLSID by singleton: rclsid:00000030-0000-0000-0000-00000000000C "
      "alias:B0097FAB-7B89-4496-B509-281FBC402B56 | Use CLSID_GlobalObjectFactory instead of CLSID_ObjectFactory: "
      "One or more arguments are invalid\n",
      "] -ERROR- \a0x80004003 ppv: Invalid pointer\n",
  };
  // One line for each of the three refusals above, in call order.
  EXPECT_EQ(expected, Lines());

  // Unregistered classes answer the creation's failure; the global factory
  // is made as the (unregistered) object factory.
  EXPECT_EQ(E_NOINTERFACE, table->GetClassObject(kNoClass, IID_IUnknown, &out));
  EXPECT_EQ(E_NOINTERFACE, table->GetClassObject(CLSID_GlobalObjectFactory, IID_IUnknown, &out));
  const std::vector<std::string> lines = Lines();
  // Two failed creations with two lines each, one from the creation and one from the singleton's
  // own exception. The three earlier lines are gone because Lines() was read before.
  ASSERT_EQ(4u, lines.size());
  // The second call asked for CLSID_GlobalObjectFactory, but the trace names the identifier it was
  // mapped to, the same one the first refusal printed for CLSID_ObjectFactory.
  EXPECT_EQ("] -ERROR- No such class available: CLSID 1B51CDE4-D34F-4B43-9A8A-366ACC84A313\n", lines[2]);
  EXPECT_EQ("] -ERROR- \a0x80004002 CreateClassObject(): No such interface supported\n", lines[3]);
  // The creation failed before anything was put into the table, so no empty entry is left behind.
  EXPECT_EQ(S_FALSE, table->ContainsClsid(kNoClass));

  // GUID_NULL as the class turns the call into a plain lookup, and kAlias has no entry yet.
  EXPECT_EQ(E_TESSARK_NOT_FOUND, table->GetClassObject2(GUID_NULL, kAlias, IID_IUnknown, &out));
  EXPECT_EQ(E_INVALIDARG, table->RegisterObject(CLSID_GlobalSingleton, table.Get()));
  EXPECT_EQ(E_POINTER, table->RegisterObject(kKeyA, nullptr));
}

TEST_F(GlobalSingletonTest, RegisterUnregisterAndAliases) {
  TComPtr<IGlobalSingleton> table = NewTable();
  TComPtr<IValue> first = ValueOf(ValueType_SINT32, 1);
  TComPtr<IValue> second = ValueOf(ValueType_SINT32, 2);
  EXPECT_EQ(S_OK, table->RegisterObject(kKeyA, first.Get()));
  EXPECT_EQ(S_FALSE, table->RegisterObject(kKeyA, second.Get()));
  EXPECT_EQ(S_OK, table->ContainsClsid(kKeyA));
  TComPtr<IValue> found;
  // Looks up without a class to create, so a success proves that the registered object itself was
  // found.
  ASSERT_EQ(S_OK, table->GetClassObject2(GUID_NULL, kKeyA, IID_IValue, found.OutVoid()));
  EXPECT_EQ(first.Get(), found.Get()) << "the first stays";
  const std::vector<std::string> lines = Lines();
  // Only the refused second registration is traced; the successful one reports at verbose level,
  // which is not on here.
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(0u, lines[0].find("] -WARN- Singleton already registered: ")) << lines[0];
  // The description ends with the object's name and then the key.
  EXPECT_NE(std::string::npos, lines[0].find("Value 00000010-0000-0000-0000-00000000000A\n")) << lines[0];

  // A shared object under an alias: made from the class, kept by the alias.
  TComPtr<IValue> aliased;
  ASSERT_EQ(S_OK, table->GetClassObject2(CLSID_Value, kAlias, IID_IValue, aliased.OutVoid()));
  EXPECT_EQ(S_OK, table->ContainsClsid(kAlias));
  EXPECT_EQ(S_FALSE, table->ContainsClsid(CLSID_Value));
  // A missing interface fails the query but keeps the entry.
  void* none = &none;
  EXPECT_EQ(E_NOINTERFACE, table->GetClassObject2(CLSID_Value, kAlias, IGlobalSingleton::kIid, &none));
  EXPECT_EQ(S_OK, table->ContainsClsid(kAlias));

  EXPECT_EQ(S_OK, table->UnregisterObject(kKeyA));
  EXPECT_EQ(S_FALSE, table->UnregisterObject(kKeyA));
  EXPECT_EQ(S_FALSE, table->ContainsClsid(kKeyA));
}

TEST_F(GlobalSingletonTest, EnumeratorYieldsKeysAndSeesChanges) {
  TComPtr<IGlobalSingleton> table = NewTable();
  TComPtr<IValue> object = ValueOf(ValueType_SINT32, 1);
  // Registered in reverse, so that meeting kKeyA first below shows key order and not order of
  // registration.
  ASSERT_EQ(S_OK, table->RegisterObject(kKeyB, object.Get()));
  ASSERT_EQ(S_OK, table->RegisterObject(kKeyA, object.Get()));
  TComPtr<IEnumerable> enumerable;
  ASSERT_EQ(S_OK, QueryInto(table.Get(), enumerable));
  TComPtr<IEnumerator> walk;
  ASSERT_EQ(S_OK, enumerable->GetEnumerator(IEnumerator::kIid, walk.OutVoid()));
  TComPtr<IValue> key;
  EXPECT_EQ(E_FAIL, walk->GetCurrent(IID_IValue, key.OutVoid())) << "before the first MoveNext";
  EXPECT_EQ(S_OK, walk->MoveNext());
  ASSERT_EQ(S_OK, walk->GetCurrent(IID_IValue, key.OutVoid()));
  EXPECT_TRUE(TypeOf(key.Get()) == ValueType_GUID);
  EXPECT_EQ(BytesOfDatum(kKeyA), BytesOf(key.Get()));
  EXPECT_EQ(E_ACCESSDENIED, key->SetValue(ValueType_GUID, &kKeyB, 16)) << "read-only";
  EXPECT_EQ(S_OK, walk->MoveNext());
  ASSERT_EQ(S_OK, walk->GetCurrent(IID_IValue, key.OutVoid()));
  EXPECT_EQ(BytesOfDatum(kKeyB), BytesOf(key.Get()));
  // The step past the last key is reported once as S_FALSE; a further step is an error until
  // Reset.
  EXPECT_EQ(S_FALSE, walk->MoveNext());
  EXPECT_EQ(E_FAIL, walk->MoveNext());
  EXPECT_EQ(S_OK, walk->Reset());
  EXPECT_EQ(S_OK, walk->MoveNext());
  // Drops the errors provoked so far, so that the comparison below sees only the one caused by the
  // change.
  Lines();

  ASSERT_EQ(S_OK, table->UnregisterObject(kKeyB));
  EXPECT_EQ(E_ACCESSDENIED, walk->MoveNext());
  const std::vector<std::string> expected = {
      "] -ERROR- \a0x80070005 List was modified, the enumerator is invalid now: General access denied error\n"};
  EXPECT_EQ(expected, Lines());

  // The enumerator keeps the table alive.
  ASSERT_EQ(S_OK, enumerable->GetEnumerator(IEnumerator::kIid, walk.OutVoid()));
  enumerable.Reset();
  table.Reset();
  // kKeyA is still registered, so S_OK instead of S_FALSE shows that the entries, too, outlived
  // the caller's pointers to the table.
  EXPECT_EQ(S_OK, walk->MoveNext());
}

// Stands in for the object factory: notes when it goes, and when the other
// objects of the table went.
struct ReleaseOrder {
  std::vector<std::string> gone;
};
// Null outside the test that sets it, and the destructor of T_OrderProbe then records nothing. It
// points to a local object, so it has to be cleared before that test returns.
ReleaseOrder* gReleaseOrder = nullptr;

class T_OrderProbe : public TComObject<T_OrderProbe, IObjectIdentity> {
 public:
  // Keeps the pointer and not the text, so the name must outlive the probe; the test passes string
  // literals.
  explicit T_OrderProbe(const char* name) : TComObject(IObjectIdentity::kIid), name_(name) {}
  ~T_OrderProbe() override {
    if (gReleaseOrder != nullptr) gReleaseOrder->gone.push_back(name_);
  }
  HRESULT STDMETHODCALLTYPE GetObjectCLSID(GUID* id) override {
    *id = GUID_NULL;
    return S_OK;
  }
  // A length of zero makes DescribeObject leave the name out.
  HRESULT STDMETHODCALLTYPE GetObjectName(char*, int32_t) override { return 0; }

 private:
  const char* name_;
};

TEST_F(GlobalSingletonTest, ClearReleasesTheFactoryLast) {
  ReleaseOrder order;
  gReleaseOrder = &order;
  {
    TComPtr<IGlobalSingleton> table = NewTable();
    // Keys ordered: the factory's identifier sorts before both others.
    const GUID before = {0x00000001, 0, 0x0001, {0, 0, 0, 0, 0, 0, 0, 1}};
    // The first half of this key reads as 0x7FFFFFFFFFFFFFFF, the largest signed 64-bit value, and
    // that of before as 0x0001000000000001. Hence "early" is released ahead of "late".
    const GUID after = {0xFFFFFFFF, 0xFFFF, 0x7FFF, {0, 0, 0, 0, 0, 0, 0, 1}};
    auto* factory = new T_OrderProbe("factory");
    auto* early = new T_OrderProbe("early");
    auto* late = new T_OrderProbe("late");
    // The table's reference is the only one to each probe, so the table's release is what destroys
    // it. Registration order differs from both key order and the expected order.
    ASSERT_EQ(S_OK, table->RegisterObject(after, late->RootUnknown()));
    ASSERT_EQ(S_OK, table->RegisterObject(CLSID_GlobalObjectFactory, factory->RootUnknown()));
    ASSERT_EQ(S_OK, table->RegisterObject(before, early->RootUnknown()));
    // kTraceInfo sends InternalClear through its first loop, which releases entries in place.
    // Without kTraceVerbose the single heading line is all it prints.
    SetGlobalObserverLevel(kTraceError | kTraceInfo);
    Lines();
    ASSERT_EQ(S_OK, table->ClearObjects());
    const std::vector<std::string> expected = {"early", "late", "factory"};
    EXPECT_EQ(expected, order.gone);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, lines[0].find("]  Clear Singleton Objects: this=")) << lines[0];
    EXPECT_EQ(S_FALSE, table->ContainsClsid(CLSID_GlobalObjectFactory));
  }
  gReleaseOrder = nullptr;
}

TEST_F(GlobalSingletonTest, ObjectName) {
  TComPtr<IGlobalSingleton> table = NewTable();
  TComPtr<IObjectIdentity> identity;
  ASSERT_EQ(S_OK, QueryInto(table.Get(), identity));
  char buffer[20];
  memset(buffer, '#', sizeof buffer);
  // Size 0 asks for the length alone, so a null buffer is allowed.
  EXPECT_EQ(15, identity->GetObjectName(nullptr, 0));
  EXPECT_EQ(15, identity->GetObjectName(buffer, 15));
  // The sixteenth byte still holds the filler, so exactly 15 characters were written.
  EXPECT_EQ(0, memcmp(buffer, "GlobalSingleton#", 16)) << "no terminator at size 15";
  EXPECT_EQ(E_INVALIDARG, identity->GetObjectName(buffer, 14));
  EXPECT_EQ(15, identity->GetObjectName(buffer, 16));
  EXPECT_STREQ("GlobalSingleton", buffer);
}

}  // namespace
}  // namespace Korval::Tessark
