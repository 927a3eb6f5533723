// The panels library as the companion opens it: its protocol answers, the
// creation of its classes by identifier, and a load that fails when its
// classes cannot be registered.
#include <windows.h>

#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "kcom/component.h"
#include "kcom/tree_holders.h"
#include "kcom/tree_interfaces.h"
#include "spfgui/panel_interfaces.h"
#include "veltratandem/tandem_components.h"
#include "veltratandem/tandem_controls.h"
#include "veltratandem/veltratandem.h"

namespace {

using interface_kcom_ns::IDC_GUID;
using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;

constexpr char kLibraryName[] = "Mirelanta40SpfGuiexp";
constexpr char kLibraryFile[] = "Mirelanta40SpfGuiexp.dll";

using AutoconfigFn = int32_t (*)(void* query);
using QKComFn = int32_t (*)(Veltra_Type, IDC_Unknown**, IDC_Unknown*);

// Looks the export up in the module already loaded, without loading it or adding a reference, so
// the library must be open first. A missing export gives null. For exported data the result is the
// variable's address, hence the extra pointer level for the version text.
template <class Fn>
Fn Export(const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(GetModuleHandleA(kLibraryFile), name));
}

// A query record with its 16-byte area filled with a mark.
struct Query {
  // The record crosses the library boundary as a plain pointer, so the order and sizes of these
  // fields are the protocol: two 32-bit inputs, then 16 bytes for the answer.
  int32_t item;
  int32_t index;
  uint8_t area[16];
};

// The function's result goes to `answer` and the record comes back by value, so each call starts
// from a fresh mark.
Query Ask(int32_t item, int32_t index, int32_t* answer) {
  Query query = {item, index, {}};
  memset(query.area, 0xEE, sizeof(query.area));
  *answer = Export<AutoconfigFn>("autoconfig")(&query);
  return query;
}

// A context offering T_32BitValue with a fixed number.
kcom::T_ClassLock g_number_lock;
// A minimal counted object that serves as creation context. MakeObject hands the test one
// reference, so a count above 1 after a creation would mean the new object kept the context.
class T_Number : public kcom::TComponent<T_Number, libkcom_ns::T_32BitValue> {
 public:
  explicit T_Number(int32_t value) : value_(value) {}
  static const IDC_NamedGUID& ClassRecord() { return libkcom_ns::T_32BitValue::kId; }
  static kcom::T_ClassLock& ClassLock() { return g_number_lock; }
  bool Set(int32_t value, IDC_Unknown*) override {
    value_ = value;
    return true;
  }
  bool Get(int32_t* out) override {
    *out = value_;
    return true;
  }

 private:
  int32_t value_;
};

// Release returns the count left after it, which is the count before the added reference. The
// caller must hold a reference itself, or the Release here would destroy the object.
uint32_t CountOf(IDC_Unknown* object) {
  object->AddRef();
  return object->Release();
}

class LibraryTest : public testing::Test {
 protected:
  // Export finds the library by its module handle, so every test using it depends on this open.
  void SetUp() override { ASSERT_NE(Veltra_OpenLibrary_ys(nullptr, kLibraryName), nullptr); }
  // Clears any failure set for a companion call, so it cannot leak into the next test.
  void TearDown() override { VeltraTandem_FailCall(nullptr, 0); }
};

// The entry index is tied to the class: 0, 1 and 2 must answer in the order of `expected`. Item 5
// fills the first 4 bytes of the area, item 7 all 16.
TEST_F(LibraryTest, AutoconfigDescribesThreeComponentEntries) {
  const IDC_GUID expected[] = {kcom_ns::GUID_SpfGuiTab.guid, libspfgui::lib_ns::GUID_Prv_SpfGuiTabItem.guid,
                               libspfgui::lib_ns::GUID_Prv_SpfGuiEpVumComA.guid};
  for (int32_t index = 0; index < 3; ++index) {
    int32_t answer = 0;
    Query kind = Ask(5, index, &answer);
    EXPECT_EQ(answer, 0);
    int32_t kind_value = 0;
    // The area is a byte array, so the number is copied out rather than read through a cast
    // pointer.
    memcpy(&kind_value, kind.area, 4);
    EXPECT_EQ(kind_value, 7);
    Query guid = Ask(7, index, &answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(memcmp(guid.area, &expected[index], 16), 0) << index;
  }
  // Entry 1's class identifier, byte for byte.
  int32_t answer = 0;
  // The loop above compares with constants from the shared headers, which would change on both
  // sides together. These literal bytes catch such a change.
  const uint8_t tab_item[16] = {0xE2, 0x5C, 0x58, 0xF2, 0x6E, 0x65, 0x4F, 0x4A,
                                0x96, 0x6E, 0x56, 0x05, 0xE5, 0xC0, 0x44, 0x4E};
  EXPECT_EQ(memcmp(Ask(7, 1, &answer).area, tab_item, 16), 0);
  // Absent items and entries answer -1 with the area untouched.
  const struct {
    int32_t item;
    int32_t index;
  } refused[] = {{8, 0}, {8, 1}, {9, 2}, {1, 0}, {4, 0}, {6, 0}, {10, 0}, {0, 0}, {5, 3}, {7, 3}, {5, -1}, {7, -1}};
  // Covers items that are not answered as well as indexes just outside 0 to 2 for the two items
  // that are. Checking all 16 bytes shows that a refusal writes nothing at all.
  for (const auto& r : refused) {
    Query query = Ask(r.item, r.index, &answer);
    EXPECT_EQ(answer, -1) << r.item << "/" << r.index;
    for (uint8_t byte : query.area) EXPECT_EQ(byte, 0xEE) << r.item << "/" << r.index;
  }
}

// Both records have the same layout: 64 zero bytes followed by 16 function pointers.
TEST_F(LibraryTest, InfoAndBaseRecordsAndTheVersionText) {
  using TablesFn = void* (*)(Veltra_Type);
  const auto* info = static_cast<const uint8_t*>(Export<TablesFn>("Library_Info_y")(nullptr));
  const auto* base = static_cast<const uint8_t*>(Export<TablesFn>("Library_Base_y")(nullptr));
  ASSERT_NE(info, nullptr);
  ASSERT_NE(base, nullptr);
  for (int byte = 0; byte < 64; ++byte) {
    EXPECT_EQ(info[byte], 0) << byte;
    EXPECT_EQ(base[byte], 0) << byte;
  }
  using Fn = int32_t (*)();
  const Fn* info_functions = reinterpret_cast<const Fn*>(info + 64);
  const Fn* base_functions = reinterpret_cast<const Fn*>(base + 64);
  // Each slot is called, not just inspected, so every one must hold a callable function, including
  // those that merely answer 0. Slot 0 of the info record is the one exception, answering 1.
  for (int slot = 0; slot < 16; ++slot) {
    EXPECT_EQ(info_functions[slot](), slot == 0 ? 1 : 0) << slot;
    EXPECT_EQ(base_functions[slot](), 0) << slot;
  }
  EXPECT_EQ(Export<int32_t (*)(Veltra_Type)>("Library_Open_y")(nullptr), 1);
  const char* const* version = Export<const char* const*>("gb_VersionString");
  ASSERT_NE(version, nullptr);
  // Searching backwards from position 0 can match at the start alone, which makes this a prefix
  // test; the rest of the version text may change freely.
  EXPECT_EQ(std::string(*version).rfind("$VER: rz-spfgui 1.1.289", 0), 0u) << *version;
}

// Each object must report its class the same way through its base interface and through
// T_ReadGuid, which has to be queried for.
TEST_F(LibraryTest, TheCompanionMakesEachClassByItsIdentifier) {
  const IDC_NamedGUID* classes[] = {&kcom_ns::GUID_SpfGuiTab, &libspfgui::lib_ns::GUID_Prv_SpfGuiTabItem,
                                    &libspfgui::lib_ns::GUID_Prv_SpfGuiEpVumComA};
  for (const IDC_NamedGUID* record : classes) {
    IDC_Unknown* made = nullptr;
    EXPECT_EQ(Veltra_QKCom_aaa(&record->guid, &made, nullptr), 0) << record->name;
    ASSERT_NE(made, nullptr) << record->name;
    IDC_NamedGUID read = {};
    made->ReadGuid(&read);
    EXPECT_STREQ(read.name, record->name);
    EXPECT_EQ(memcmp(&read.guid, &record->guid, 16), 0);
    IDC_AutoSPtr<libkcom_ns::T_ReadGuid> reader = kcom::QueryAs<libkcom_ns::T_ReadGuid>(made);
    ASSERT_TRUE(reader);
    IDC_NamedGUID again = {};
    EXPECT_TRUE(reader->ReadClass(&again));
    EXPECT_STREQ(again.name, record->name);
    // The reader holds its own reference to the object, so it must go first for the Release below
    // to reach 0 and prove that nothing leaked.
    reader.Reset();
    EXPECT_EQ(made->Release(), 0u) << record->name;
  }
}

TEST_F(LibraryTest, ATypeOutsideTheSelectorMakesNothing) {
  Veltra_Type foreign = Veltra_AllocType_si("kcom.{00000000-0000-0000-0000-000000000001}", 0);
  // A recognisable pointer value that is compared but never dereferenced. It tells an output left
  // alone from one set to null.
  IDC_Unknown* const mark = reinterpret_cast<IDC_Unknown*>(0x77);
  IDC_Unknown* out = mark;
  // The two paths differ on failure: the library's own export leaves the output untouched, while
  // the companion's call further down sets it to null. Both answer -1.
  EXPECT_EQ(Export<QKComFn>("Library_QKCom_yaa")(foreign, &out, nullptr), -1);
  EXPECT_EQ(out, mark);
  Veltra_Free_y(foreign);
  const IDC_GUID unknown = {0x1234, 0, 0, {0}};
  out = mark;
  EXPECT_EQ(Veltra_QKCom_aaa(&unknown, &out, nullptr), -1);
  EXPECT_EQ(out, nullptr);
}

TEST_F(LibraryTest, TheTabItemIgnoresItsContextAndTheGadgetReadsItsPresetFromIt) {
  // The value 3 serves as the preset number for the gadget: preset 3 is the row with the group
  // "overlay-A", which is read back from the tree below.
  T_Number* number = T_Number::MakeObject(3);
  IDC_Unknown* item = nullptr;
  ASSERT_EQ(Veltra_QKCom_aaa(&libspfgui::lib_ns::GUID_Prv_SpfGuiTabItem.guid, &item, number->Unknown()), 0);
  // Checked while the item is still alive; after its release a kept reference would no longer
  // show.
  EXPECT_EQ(CountOf(number->Unknown()), 1u);
  item->Release();

  IDC_Unknown* gadget = nullptr;
  ASSERT_EQ(Veltra_QKCom_aaa(&libspfgui::lib_ns::GUID_Prv_SpfGuiEpVumComA.guid, &gadget, number->Unknown()), 0);
  // The context was released, not kept.
  EXPECT_EQ(CountOf(number->Unknown()), 1u);
  IDC_AutoSPtr<veltra_ns::T_ObjectInstance> storage = kcom::QueryAs<veltra_ns::T_ObjectInstance>(gadget);
  ASSERT_TRUE(storage);
  // The parent directory is made first, and the gadget's node is then created beneath it.
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/library_test"), 1);
  EXPECT_TRUE(storage->Create(nullptr, nullptr, nullptr, "/library_test/gadget"));
  char group[32] = {};
  // The group name in the settings is the visible proof that the preset came from the context:
  // another number, such as 4, would give "mixer-A".
  EXPECT_EQ(Veltra_ReadString_tpssi(nullptr, nullptr, "/library_test/gadget/settings/gadget", group, 32), 1);
  EXPECT_STREQ(group, "overlay-A");
  // Drops the extra reference to the gadget so that the next Release can reach 0. The context's
  // own count is checked last, after the gadget is gone.
  storage.Reset();
  EXPECT_EQ(gadget->Release(), 0u);
  EXPECT_EQ(number->Release(), 0u);
  Veltra_Remove_tpsi(nullptr, nullptr, "/library_test", 1);
}

// Runs last in its own way: the companion lets the library go, and a load
// whose registration fails is refused.
TEST(LibraryLoadTest, ARefusedIdentifierFailsTheLoad) {
  VeltraTandem_CloseLibraries();
  // The module must really be gone, hence ASSERT: loading a library that is still mapped just
  // raises its count and would not run the registration again.
  ASSERT_EQ(GetModuleHandleA(kLibraryFile), nullptr);
  // Makes the named registration call fail, so the load below has to return null and leave no
  // module behind.
  VeltraTandem_FailCall("tandem.AppendGuid", 1);
  EXPECT_EQ(LoadLibraryA(kLibraryFile), nullptr);
  // Cleared by hand because this test has no fixture to do it, and because the load that follows
  // needs registration to succeed.
  VeltraTandem_FailCall(nullptr, 0);
  EXPECT_EQ(GetModuleHandleA(kLibraryFile), nullptr);
  // Registration works again: the library loads and makes its classes.
  EXPECT_NE(Veltra_OpenLibrary_ys(nullptr, kLibraryName), nullptr);
  // Opening alone would not show that the classes were registered, so one is created as well.
  IDC_Unknown* tab = nullptr;
  EXPECT_EQ(Veltra_QKCom_aaa(&kcom_ns::GUID_SpfGuiTab.guid, &tab, nullptr), 0);
  ASSERT_NE(tab, nullptr);
  tab->Release();
}

}  // namespace
