// The component model on test classes: the query order over the tables,
// one count per object, the release under the class lock, binding and the
// factory objects of a model.
#include "kcom/component.h"

#include <cstring>

#include "gtest/gtest.h"

namespace {

using interface_kcom_ns::IDC_GUID;
using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;

class I_Probe : public IDC_Unknown {
 public:
  static constexpr IDC_NamedGUID kId = {
      {0x11111111, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB}}, "test::I_Probe"};
  virtual int32_t Probe() = 0;
};

constexpr IDC_NamedGUID kModelClass = {
    {0x0A0B0C0D, 0x0E0F, 0x1011, {0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19}}, "test::GUID_Model"};

struct ModelEditorTag {
  static constexpr IDC_NamedGUID kRecord = {main_ns::kcom_ns::T_MakeGui::kId.guid, "test::T_ModelEditor"};
};

kcom::T_ClassLock g_model_lock;
int g_destroyed = 0;
bool g_reenter_in_destructor = false;
uint32_t g_release_in_destructor = 99;

// A model with three further tables, the factory query and forwarding to
// the object bound to it.
class T_Model : public kcom::TComponent<T_Model, I_Probe, libkcom_ns::T_ReadGuid, main_ns::kcom_ns::T_Bind,
                                        main_ns::kcom_ns::T_GetBase> {
 public:
  static const IDC_NamedGUID& ClassRecord() { return kModelClass; }
  static kcom::T_ClassLock& ClassLock() { return g_model_lock; }

  ~T_Model() override {
    ++g_destroyed;
    if (g_reenter_in_destructor) {
      AddRef();
      g_release_in_destructor = Release();
    }
  }

  int32_t QueryFurther(const IDC_GUID& id, IDC_Unknown** out) {
    if (interface_kcom_ns::IsEqualGuid(id, kcom_ns::GUID_ModelSettings.guid))
      return kcom::TGuiMaker<ModelEditorTag>::Answer(Unknown(), nullptr, out);
    return owner_.Query(id, out) == 0 ? 0 : -1;
  }

  int32_t Probe() override { return 7; }
  bool ReadClass(IDC_NamedGUID* out) override {
    ReadGuid(out);
    return true;
  }
  int32_t Bind(const IDC_GUID*, IDC_Unknown* object) override {
    owner_.Hold(object);
    return 0;
  }
  main_ns::T_Base* GetBase() override { return nullptr; }

 private:
  kcom::T_HeldObject owner_;
};

class I_Other : public IDC_Unknown {
 public:
  static constexpr IDC_NamedGUID kId = {
      {0x99999999, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB}}, "test::I_Other"};
  virtual int32_t Other() = 0;
};

constexpr IDC_NamedGUID kOwnerClass = {
    {0x0A0B0C0E, 0x0E0F, 0x1011, {0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19}}, "test::GUID_Owner"};
kcom::T_ClassLock g_owner_lock;

// An owner offering an interface the model does not.
class T_Owner : public kcom::TComponent<T_Owner, I_Other> {
 public:
  static const IDC_NamedGUID& ClassRecord() { return kOwnerClass; }
  static kcom::T_ClassLock& ClassLock() { return g_owner_lock; }
  int32_t Other() override { return 3; }
};

// The count left after one more AddRef and Release.
uint32_t CountOf(IDC_Unknown* object) {
  object->AddRef();
  return object->Release();
}

class ComponentTest : public testing::Test {
 protected:
  void SetUp() override {
    g_destroyed = 0;
    g_reenter_in_destructor = false;
    model_ = T_Model::MakeObject();
    ASSERT_NE(model_, nullptr);
  }
  void TearDown() override {
    if (model_ != nullptr) model_->Release();
  }
  T_Model* model_ = nullptr;
};

TEST_F(ComponentTest, EveryOfferedIdentifierAnswersItsTableAndRaisesTheOneCount) {
  IDC_Unknown* primary = model_->Unknown();
  IDC_Unknown* bind = static_cast<main_ns::kcom_ns::T_Bind*>(model_);
  const struct {
    const IDC_NamedGUID* id;
    IDC_Unknown* table;
  } cases[] = {
      {&IDC_Unknown::kId, primary},
      {&kModelClass, primary},
      {&I_Probe::kId, primary},
      {&libkcom_ns::T_ReadGuid::kId, static_cast<libkcom_ns::T_ReadGuid*>(model_)},
      {&main_ns::kcom_ns::T_Bind::kId, bind},
      {&main_ns::kcom_ns::T_GetBase::kId, static_cast<main_ns::kcom_ns::T_GetBase*>(model_)},
  };
  uint32_t count = CountOf(primary);
  ASSERT_EQ(count, 1u);
  for (const auto& c : cases) {
    // Asked through a sub-object, as a caller holding only that table does.
    IDC_Unknown* out = nullptr;
    ASSERT_EQ(bind->QueryInterface(&c.id->guid, &out), 0) << c.id->name;
    EXPECT_EQ(out, c.table) << c.id->name;
    EXPECT_EQ(CountOf(primary), ++count) << c.id->name;
  }
  // Every table adjusts to the one object: its record and its count.
  IDC_NamedGUID record = {};
  bind->ReadGuid(&record);
  EXPECT_STREQ(record.name, "test::GUID_Model");
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) cases[i].table->Release();
  EXPECT_EQ(CountOf(primary), 1u);
}

TEST_F(ComponentTest, AnIdentifierDifferingInAnyOneByteIsRefusedWithOutUnchanged) {
  const IDC_NamedGUID* offered[] = {&IDC_Unknown::kId, &kModelClass, &I_Probe::kId, &main_ns::kcom_ns::T_Bind::kId};
  IDC_Unknown* const sentinel = reinterpret_cast<IDC_Unknown*>(0x5A5A);
  for (const IDC_NamedGUID* id : offered) {
    for (int byte = 0; byte < 16; ++byte) {
      IDC_GUID changed = id->guid;
      reinterpret_cast<uint8_t*>(&changed)[byte] ^= 0x01;
      IDC_Unknown* out = sentinel;
      EXPECT_EQ(model_->QueryInterface(&changed, &out), -1) << id->name << " byte " << byte;
      EXPECT_EQ(out, sentinel) << id->name << " byte " << byte;
    }
  }
  EXPECT_EQ(CountOf(model_->Unknown()), 1u);
}

TEST_F(ComponentTest, TheCountReadsOneWhileTheDestructorRuns) {
  g_reenter_in_destructor = true;
  g_release_in_destructor = 99;
  EXPECT_EQ(model_->Release(), 0u);
  model_ = nullptr;
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(g_release_in_destructor, 1u);
}

// A partner built by the other compiler calls a table by slot, as a plain
// function with the table's object first: 0 the deleting destructor (its
// flags word, bit 0 frees), 1 QueryInterface, 2 AddRef, 3 Release, 4
// ReadGuid, then the interface's own operations.
TEST_F(ComponentTest, PartnersReachTheOperationsByTheirSlots) {
  using CountSlot = uint32_t (*)(IDC_Unknown*);
  using ReadGuidSlot = void (*)(IDC_Unknown*, IDC_NamedGUID*);
  using ProbeSlot = int32_t (*)(IDC_Unknown*);
  using DeleteSlot = void* (*)(IDC_Unknown*, uint32_t);
  auto table_of = [](IDC_Unknown* object) { return *reinterpret_cast<void* const* const*>(object); };
  IDC_Unknown* primary = model_->Unknown();
  IDC_Unknown* bind = static_cast<main_ns::kcom_ns::T_Bind*>(model_);
  EXPECT_EQ(reinterpret_cast<ProbeSlot>(table_of(primary)[5])(primary), 7);
  // Through a further table, which adjusts to the one object.
  EXPECT_EQ(reinterpret_cast<CountSlot>(table_of(bind)[2])(bind), 2u);
  EXPECT_EQ(reinterpret_cast<CountSlot>(table_of(bind)[3])(bind), 1u);
  IDC_NamedGUID record = {};
  reinterpret_cast<ReadGuidSlot>(table_of(bind)[4])(bind, &record);
  EXPECT_STREQ(record.name, "test::GUID_Model");
  EXPECT_EQ(g_destroyed, 0);
  reinterpret_cast<DeleteSlot>(table_of(bind)[0])(bind, 1);
  model_ = nullptr;
  EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ComponentTest, TheSettingsQueryMakesANewMakerHoldingTheModel) {
  IDC_Unknown* first = nullptr;
  IDC_Unknown* second = nullptr;
  ASSERT_EQ(model_->QueryInterface(&kcom_ns::GUID_ModelSettings.guid, &first), 0);
  ASSERT_EQ(model_->QueryInterface(&kcom_ns::GUID_ModelSettings.guid, &second), 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(CountOf(model_->Unknown()), 3u);
  // The maker answers IDC_Unknown and T_MakeGui only.
  IDC_Unknown* out = nullptr;
  EXPECT_EQ(first->QueryInterface(&I_Probe::kId.guid, &out), -1);
  ASSERT_EQ(first->QueryInterface(&main_ns::kcom_ns::T_MakeGui::kId.guid, &out), 0);
  EXPECT_EQ(out->Release(), 1u);
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_EQ(CountOf(model_->Unknown()), 2u);
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(CountOf(model_->Unknown()), 1u);
  EXPECT_EQ(g_destroyed, 0);
}

TEST_F(ComponentTest, UnansweredQueriesGoToTheBoundObjectAndBindingTwiceKeepsOneReference) {
  T_Owner* owner = T_Owner::MakeObject();
  ASSERT_NE(owner, nullptr);
  IDC_Unknown* out = nullptr;
  EXPECT_EQ(model_->QueryInterface(&I_Other::kId.guid, &out), -1);
  EXPECT_EQ(model_->Bind(&kModelClass.guid, owner->Unknown()), 0);
  EXPECT_EQ(model_->Bind(&kModelClass.guid, owner->Unknown()), 0);
  EXPECT_EQ(CountOf(owner->Unknown()), 2u);
  // The answer belongs to the owner: its table, its count.
  ASSERT_EQ(model_->QueryInterface(&I_Other::kId.guid, &out), 0);
  EXPECT_EQ(out, owner->Unknown());
  EXPECT_EQ(CountOf(owner->Unknown()), 3u);
  EXPECT_EQ(CountOf(model_->Unknown()), 1u);
  out->Release();
  EXPECT_EQ(model_->Bind(&kModelClass.guid, nullptr), 0);
  EXPECT_EQ(CountOf(owner->Unknown()), 1u);
  EXPECT_EQ(owner->Release(), 0u);
}

}  // namespace
