/*
 * Tests both controllers through the interfaces of two small components: one that leaves the hooks
 * at their defaults, and one with three static properties and no set behind it. Make builds a
 * component and hands out its IValueSet, and ITestProbe reads the modification counter. Most
 * checks pair a return code with the error lines it leaves. Lines() takes the lines collected so
 * far, so a bare call throws away earlier ones before a new check.
 */
#include "tessark/value_set_controller.h"

#include <windows.h>

#include <string>
#include <vector>

#include "framework_test_support.h"
#include "gtest/gtest.h"
#include "tessark/com_ptr.h"
#include "tessark/com_server.h"
#include "tessark/enumerator.h"
#include "tessark/result.h"
#include "tessark/value.h"

namespace Korval::Tessark {
namespace {

using Building::CPropertyValueSetController;
using Building::CValueSetController;
using Building::TControlledValueSet;

constexpr GUID kWidth = {0x00000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0x11}};
constexpr GUID kHeight = {0x00000002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0x22}};
constexpr GUID kName = {0x00000003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0x33}};
constexpr GUID kOther = {0x000000FF, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0xFF}};
// Pointers to keys at namespace scope, so they outlast the components that use them. Their order
// is the one the enumerator test expects.
const GUID* const kKeys[] = {&kWidth, &kHeight, &kName};

// {5D1E3001-7A11-4C0D-9E21-000000003001}
struct ITestProbe : public IUnknown {
  static constexpr GUID kIid = {0x5D1E3001, 0x7A11, 0x4C0D, {0x9E, 0x21, 0, 0, 0, 0, 0x30, 0x01}};
  virtual int32_t STDMETHODCALLTYPE Counter() = 0;
};

// Overrides no Control_ hook, so the tests see the answers of the base class.
class T_BareController final : public TControlledValueSet<T_BareController, CValueSetController, ITestProbe> {
 public:
  T_BareController() : TControlledValueSet(ITestProbe::kIid) {}
  int32_t STDMETHODCALLTYPE Counter() override { return ModifiedCounter(); }
};

// Three static properties: two numbers and a text.
class T_Properties final : public TControlledValueSet<T_Properties, CPropertyValueSetController, ITestProbe> {
 public:
  // The 3 has to match the length of kKeys, since the table is passed as a bare pointer.
  T_Properties() : TControlledValueSet(ITestProbe::kIid) { SetStaticKeys(kKeys, 3); }
  int32_t STDMETHODCALLTYPE Counter() override { return ModifiedCounter(); }

  HRESULT Value_GetDataSize(REFGUID key) override {
    if (key == kWidth || key == kHeight) return 4;
    // sizeof counts the terminator: "frame" is 5 characters and 6 bytes.
    if (key == kName) return static_cast<HRESULT>(sizeof kText);
    // This very code is needed for unknown keys: it lets a lookup go on to the sets and keeps
    // GetValueGUID quiet.
    return E_TESSARK_NOT_FOUND;
  }
  HRESULT Value_GetDataType(REFGUID key, GUID* type) override {
    if (key == kWidth || key == kHeight) {
      *type = ValueType_SINT32;
    } else if (key == kName) {
      *type = ValueType_CharString;
    } else {
      return E_TESSARK_NOT_FOUND;
    }
    return S_OK;
  }
  HRESULT Value_GetData(REFGUID key, REFGUID, void* data, int32_t size) override {
    // Any key but kWidth gets 1080 at first; the test for foreign keys further down keeps that
    // from being handed out.
    const int32_t number = key == kWidth ? 1920 : 1080;
    if (key == kName) {
      // The size has to match exactly; a larger buffer is refused too.
      if (size != static_cast<int32_t>(sizeof kText)) return E_INVALIDARG;
      memcpy(data, kText, sizeof kText);
      return S_OK;
    }
    if (key != kWidth && key != kHeight) return E_TESSARK_NOT_FOUND;
    if (size != 4) return E_INVALIDARG;
    memcpy(data, &number, 4);
    return S_OK;
  }

 private:
  static constexpr char kText[] = "frame";
};

template <class T>
TComPtr<IValueSet> Make() {
  auto* object = new T();
  object->AddRef();
  // Keeps the object alive during QueryInterface; after the return, the reference in set is the
  // one that counts.
  TComPtr<ITestProbe> held(object);
  TComPtr<IValueSet> set;
  // EXPECT and not ASSERT, because gtest's ASSERT macros work only in functions that return void.
  EXPECT_EQ(S_OK, object->QueryInterface(IValueSet::kIid, set.OutVoid()));
  return set;
}

using ValueSetControllerTest = FrameworkTest;

TEST_F(ValueSetControllerTest, BareControllerIsReadOnlyAndEmptyHanded) {
  TComPtr<IValueSet> set = Make<T_BareController>();
  EXPECT_EQ(S_OK, set->IsReadOnly());
  EXPECT_EQ(E_ACCESSDENIED, set->SetValueGUID(kOther, nullptr)) << "before any argument is read";
  // The failure code comes back as the count itself.
  EXPECT_EQ(E_NOTIMPL, set->GetCount());
  void* out = &out;
  EXPECT_EQ(E_NOTIMPL, set->GetEnumerator(IEnumerator::kIid, &out));
  EXPECT_EQ(E_NOTIMPL, set->ContainsGUID(kOther));
  // Four calls fail but only two leave a line: GetCount and ContainsGUID pass the hook's code on
  // without raising it.
  const std::vector<std::string> expected = {
      "] -ERROR- \a0x80070005 Readonly: General access denied error\n",
      "] -ERROR- \a0x80004001 Control_GetEnumerator: Not implemented\n",
  };
  EXPECT_EQ(expected, Lines());
  TComPtr<ITestProbe> probe;
  ASSERT_EQ(S_OK, QueryInto(set.Get(), probe));
  EXPECT_EQ(0, probe->Counter());
}

TEST_F(ValueSetControllerTest, StaticKeysAreCountedFoundAndNotWritten) {
  TComPtr<IValueSet> set = Make<T_Properties>();
  EXPECT_EQ(S_FALSE, set->IsReadOnly());
  EXPECT_EQ(3, set->GetCount());
  for (const GUID* key : kKeys) EXPECT_EQ(S_OK, set->ContainsGUID(*key));
  EXPECT_EQ(S_FALSE, set->ContainsGUID(kOther));
  TComPtr<IValue> value = ValueOf(ValueType_SINT32, 5);
  EXPECT_EQ(E_ACCESSDENIED, set->SetValueGUID(kWidth, value.Get()));
  // kOther is not a static key, so the write gets past the E_ACCESSDENIED check and fails at the
  // missing primary set.
  EXPECT_EQ(E_FAIL, set->SetValueGUID(kOther, value.Get())) << "no primary set to write to";
  EXPECT_EQ(E_ACCESSDENIED, set->RemoveGUID(kWidth));
  EXPECT_EQ(E_NOTIMPL, set->Clear());
  // The text before the colon is what each method hands to Change, so both failed writes read
  // "SetValue" and differ only in their code.
  const std::vector<std::string> expected = {
      "] -ERROR- \a0x80070005 SetValue: General access denied error\n",
      "] -ERROR- \a0x80004005 SetValue: Failed; Unspecified error\n",
      "] -ERROR- \a0x80070005 Control_Remove: General access denied error\n",
      "] -ERROR- \a0x80004001 Control_Clear: Not implemented\n",
  };
  EXPECT_EQ(expected, Lines());
  TComPtr<ITestProbe> probe;
  ASSERT_EQ(S_OK, QueryInto(set.Get(), probe));
  EXPECT_EQ(0, probe->Counter()) << "only successful changes count";
}

TEST_F(ValueSetControllerTest, StaticPropertiesBecomeNewValues) {
  TComPtr<IValueSet> set = Make<T_Properties>();
  TComPtr<IValue> width;
  ASSERT_EQ(S_OK, set->GetValueGUID(kWidth, IID_IValue, width.OutVoid()));
  EXPECT_TRUE(TypeOf(width.Get()) == ValueType_SINT32);
  EXPECT_EQ(BytesOfDatum(int32_t{1920}), BytesOf(width.Get()));
  TComPtr<IValue> again;
  ASSERT_EQ(S_OK, set->GetValueGUID(kWidth, IID_IValue, again.OutVoid()));
  EXPECT_NE(width.Get(), again.Get()) << "each read makes a new value";
  TComPtr<IValue> name;
  ASSERT_EQ(S_OK, set->GetValueGUID(kName, IID_IValue, name.OutVoid()));
  // The length 6 takes in the terminator, matching the sizeof in Value_GetDataSize.
  EXPECT_EQ(std::string("frame", 6), BytesOf(name.Get()));

  // Taken while width, again and name are held, so only an object left over by the next call can
  // change it.
  const int32_t alive = Alive();
  void* out = &out;
  EXPECT_EQ(E_NOINTERFACE, set->GetValueGUID(kWidth, IEnumerator::kIid, &out));
  EXPECT_EQ(alive, Alive()) << "a refused interface leaves no value behind";
  // Drops the line of the refused interface, so that the quiet check below sees only its own
  // calls.
  Lines();
  EXPECT_EQ(E_TESSARK_NOT_FOUND, set->GetValueGUID(kOther, IID_IValue, &out));
  // Null data turns the call into a question for the size, and 6 is the answer.
  EXPECT_EQ(static_cast<HRESULT>(6), set->GetValueData(kName, ValueType_CharString, nullptr, 0));
  int32_t height = 0;
  EXPECT_EQ(S_OK, set->GetValueData(kHeight, ValueType_SINT32, &height, 4));
  EXPECT_EQ(1080, height);
  GUID type;
  EXPECT_EQ(S_OK, set->GetDataType(kName, &type));
  EXPECT_TRUE(type == ValueType_CharString);
  EXPECT_TRUE(Lines().empty()) << "probing for keys leaves no error lines";

  // The same missing key that GetValueGUID answers quietly leaves a line here, because GetDataType
  // raises every failure.
  EXPECT_EQ(E_TESSARK_NOT_FOUND, set->GetDataType(kOther, &type));
  EXPECT_EQ(E_POINTER, set->GetValueGUID(kWidth, IID_IValue, nullptr));
  const std::vector<std::string> expected = {"] -ERROR- \a0x80500001 GetDataType: Not Found\n",
                                             "] -ERROR- \a0x80004003 ppv: Invalid pointer\n"};
  EXPECT_EQ(expected, Lines());
}

TEST_F(ValueSetControllerTest, EnumeratorYieldsTheStaticKeys) {
  TComPtr<IValueSet> set = Make<T_Properties>();
  TComPtr<IEnumeratorGUID> walk;
  // With static keys as the single source, the request for IEnumeratorGUID goes straight to their
  // enumerator, with no list in between.
  ASSERT_EQ(S_OK, set->GetEnumerator(IEnumeratorGUID::kIid, walk.OutVoid()));
  const std::vector<GUID> expected = {kWidth, kHeight, kName};
  EXPECT_EQ(expected, CollectGuids(walk.Get()));
  // The enumerator holds the component.
  set.Reset();
  // Runs after the test has dropped its set, so it works only if the enumerator holds a reference.
  EXPECT_EQ(S_OK, walk->Reset());
}

}  // namespace
}  // namespace Korval::Tessark
