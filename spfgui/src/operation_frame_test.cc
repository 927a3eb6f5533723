// The host and the outside component framework call our components' and
// gadgets' operations through their tables and cannot catch our exceptions.
// For each family of operations (the root operations every component
// shares, the factory object a model answers, an editor's MakeGui, a
// component's binding, the typed values, the run-time gadgets) the work or
// a collaborator of ours is made to throw std::bad_alloc once: the operation
// answers its failure through the table the outside caller uses, nothing
// escapes, and the object keeps working for twenty ordinary calls after.
#include <functional>
#include <memory>
#include <new>

#include "components.h"
#include "editor_component.h"
#include "gtest/gtest.h"
#include "multi_data_value.h"
#include "run_time_panel.h"
#include "spfgui/panel_interfaces.h"

namespace spfgui_ns {
namespace {

using interface_kcom_ns::IDC_GUID;
using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;

// Set by a case: the next piece of work that looks at it throws, once.
bool g_throw_next = false;

void ThrowIfArmed() {
  if (g_throw_next) {
    g_throw_next = false;
    throw std::bad_alloc();
  }
}

constexpr IDC_NamedGUID kAskedClass = {
    {0x5A5A0001, 0x0102, 0x0304, {0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C}}, "test::GUID_Asked"};
constexpr IDC_NamedGUID kComponentClass = {
    {0x5A5A0002, 0x0102, 0x0304, {0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C}}, "test::GUID_Component"};

// A component whose own step of the query order throws when armed and
// otherwise answers kAskedClass with itself.
class T_Component : public kcom::TComponent<T_Component, main_ns::kcom_ns::T_GetBase> {
 public:
  static const IDC_NamedGUID& ClassRecord() { return kComponentClass; }
  static kcom::T_ClassLock& ClassLock() {
    static kcom::T_ClassLock lock;
    return lock;
  }
  int32_t QueryFurther(const IDC_GUID& id, IDC_Unknown** out) {
    ThrowIfArmed();
    if (!interface_kcom_ns::IsEqualGuid(id, kAskedClass.guid)) return -1;
    return kcom::Offer(Unknown(), out);
  }
  main_ns::T_Base* GetBase() override { return nullptr; }
};

// A gadget that the makers below hand out.
class T_Made final : public main_ns::T_Gui {
 public:
  void Dispose() override { delete this; }
};

struct MakerTag {
  static constexpr IDC_NamedGUID kRecord = {main_ns::kcom_ns::T_MakeGui::kId.guid, "test::T_Maker"};
};

main_ns::T_Gui* MakeArmed(IDC_Unknown*) {
  ThrowIfArmed();
  return new T_Made;
}

struct EditorTag {
  static constexpr IDC_NamedGUID kRecord = {main_ns::kcom_ns::T_MakeGui::kId.guid, "test::T_Editor"};
};

// An editor whose control set-up throws when armed.
class T_Editor final : public TEditorComponent<T_Editor, EditorTag> {
 public:
  bool SetUp() {
    ThrowIfArmed();
    return true;
  }
};

// An object of ours that the work calls: its AddRef and QueryInterface
// throw when armed, else it is an ordinary object that offers nothing.
class T_Collaborator final : public IDC_Unknown {
 public:
  int32_t QueryInterface(const IDC_GUID*, IDC_Unknown**) override {
    ThrowIfArmed();
    return -1;
  }
  uint32_t AddRef() override {
    ThrowIfArmed();
    return ++count_;
  }
  uint32_t Release() override { return --count_; }

 protected:
  void* DeletingDestructor(uint32_t) override { return this; }

 private:
  uint32_t count_ = 1;
};
T_Collaborator g_collaborator;

// A gadget whose layout part and state are asked for by the gadget that
// holds it; both throw when armed.
int g_pages_disposed = 0;
class T_Page final : public main_ns::T_Gui, public intui_gui::IDC_Group {
 public:
  void Dispose() override {
    ++g_pages_disposed;
    delete this;
  }
  intui_gui::IDC_GuiInterface* GetGuiInterface() override {
    ThrowIfArmed();
    return this;
  }
  bool LoadState() override {
    ThrowIfArmed();
    return true;
  }
};

// One object of a family, as the outside caller holds it: its operation
// under test (true when it answered its success form), the same operation
// answering its failure form, and the end of the object.
struct Subject {
  std::function<bool()> call;
  std::function<bool()> failed;
  std::function<void()> end;
};

int32_t Query(IDC_Unknown* object, IDC_Unknown** out) { return object->QueryInterface(&kAskedClass.guid, out); }

Subject QuerySubject() {
  IDC_Unknown* object = T_Component::MakeObject()->Unknown();
  return Subject{[object] {
                   IDC_Unknown* answer = nullptr;
                   if (Query(object, &answer) != 0 || answer != object) return false;
                   return answer->Release() == 1;
                 },
                 [object] {
                   IDC_Unknown* answer = nullptr;
                   return Query(object, &answer) == -1 && answer == nullptr;
                 },
                 [object] { EXPECT_EQ(object->Release(), 0u); }};
}

// MakeGui through the T_MakeGui table; a made gadget is disposed at once.
Subject MakeGuiSubject(IDC_Unknown* object) {
  auto* maker = static_cast<main_ns::kcom_ns::T_MakeGui*>(object);
  return Subject{[maker] {
                   main_ns::T_Gui* made = maker->MakeGui();
                   if (made == nullptr) return false;
                   made->Dispose();
                   return true;
                 },
                 [maker] { return maker->MakeGui() == nullptr; },
                 [object] { EXPECT_EQ(object->Release(), 0u); }};
}

Subject MakerSubject() {
  IDC_Unknown* maker = nullptr;
  EXPECT_EQ(kcom::TGuiMaker<MakerTag>::Answer(nullptr, &MakeArmed, &maker), 0);
  return MakeGuiSubject(maker);
}

Subject EditorSubject() { return MakeGuiSubject(T_Editor::MakeObject()->Unknown()); }

// Bind through the T_Bind table: the owner's AddRef throws.
Subject BindSubject() {
  IDC_Unknown* gadget = NewGadget(nullptr);
  // The table lives as long as the gadget does.
  main_ns::kcom_ns::T_Bind* bind = kcom::QueryAs<main_ns::kcom_ns::T_Bind>(gadget).Get();
  const IDC_GUID* key = &main_ns::kcom_ns::T_SpfGuiTab::kId.guid;
  // Each call binds afresh: the owner is dropped first.
  auto bound = [bind, key] {
    bind->Bind(key, nullptr);
    return bind->Bind(key, &g_collaborator);
  };
  return Subject{[bound] { return bound() == 0; }, [bound] { return bound() == -1; },
                 [gadget, bind, key] {
                   bind->Bind(key, nullptr);
                   EXPECT_EQ(gadget->Release(), 0u);
                 }};
}

// Set through the T_32BitValue table on a bound value: the undo context's
// query throws.
Subject ValueSubject() {
  T_MultiDataValue* value = T_MultiDataValue::MakeObject();
  EXPECT_EQ(Veltra_Make32Bit_tpsi(nullptr, nullptr, "/operation_frame_value", 0), 1);
  EXPECT_TRUE(value->Open(nullptr, nullptr, "/operation_frame_value"));
  libkcom_ns::T_32BitValue* typed = value;
  return Subject{[typed] {
                   int32_t read = 0;
                   return typed->Set(7, &g_collaborator) && typed->Get(&read) && read == 7;
                 },
                 [typed] { return !typed->Set(7, &g_collaborator); },
                 [value] {
                   EXPECT_EQ(value->Unknown()->Release(), 0u);
                   Veltra_Remove_tpsi(nullptr, nullptr, "/operation_frame_value", 1);
                 }};
}

// AddChild through the T_Gui table: the child's layout part throws, and
// the refused child is disposed all the same.
Subject AddChildSubject(main_ns::T_GuiHolder holder) {
  auto owned = std::make_shared<main_ns::T_GuiHolder>(std::move(holder));
  main_ns::T_Gui* gadget = owned->Get();
  return Subject{[gadget] { return gadget->AddChild(main_ns::MakeGadget<T_Page>(), 0); },
                 [gadget] {
                   const int disposed = g_pages_disposed;
                   // The holder ends with the statement.
                   const bool added = gadget->AddChild(main_ns::MakeGadget<T_Page>(), 0);
                   return !added && g_pages_disposed == disposed + 1;
                 },
                 [owned] { owned->Release(); }};
}

Subject GroupSubject() { return AddChildSubject(NewGroupContainer()); }

// LoadState through the T_Gui table: a page's own LoadState throws.
Subject TabsSubject() {
  auto owned = std::make_shared<main_ns::T_GuiHolder>(NewTabGadget(nullptr, 0));
  main_ns::T_Gui* tabs = owned->Get();
  EXPECT_TRUE(tabs->AddChild(main_ns::MakeGadget<T_Page>(), 0));
  return Subject{[tabs] { return tabs->LoadState(); }, [tabs] { return !tabs->LoadState(); },
                 [owned] { owned->Release(); }};
}

struct Case {
  const char* name;
  Subject (*make)();
};

constexpr Case kCases[] = {
    {"a component's QueryInterface, its own query step throwing", &QuerySubject},
    {"a model's GUI maker: MakeGui, the make function throwing", &MakerSubject},
    {"an editor: MakeGui, its control set-up throwing", &EditorSubject},
    {"a gadget component: Bind, the owner's AddRef throwing", &BindSubject},
    {"a multi data value: Set, the undo context's query throwing", &ValueSubject},
    {"a group container: AddChild, the child's layout part throwing", &GroupSubject},
    {"a tab gadget: LoadState, a page's LoadState throwing", &TabsSubject},
};

TEST(OperationFrameTest, AnOperationWhoseWorkThrowsAnswersItsFailureAndTheObjectKeepsWorking) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Subject subject = c.make();

    g_throw_next = true;
    bool failed = false;
    EXPECT_NO_THROW(failed = subject.failed());
    EXPECT_TRUE(failed);
    EXPECT_FALSE(g_throw_next) << "the work never ran";
    g_throw_next = false;

    for (int i = 0; i < 20; ++i) {
      bool done = false;
      EXPECT_NO_THROW(done = subject.call());
      EXPECT_TRUE(done) << "call " << i;
    }
    subject.end();
  }
}

// The root operations every component shares answer without raising also
// after a failed query, and the count stays exact.
TEST(OperationFrameTest, AFailedQueryLeavesTheCountAsItWas) {
  T_Component* component = T_Component::MakeObject();
  ASSERT_NE(component, nullptr);
  IDC_Unknown* object = component->Unknown();
  g_throw_next = true;
  IDC_Unknown* answer = nullptr;
  EXPECT_EQ(Query(object, &answer), -1);
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  IDC_NamedGUID record{};
  object->ReadGuid(&record);
  EXPECT_STREQ(record.name, kComponentClass.name);
  EXPECT_EQ(object->Release(), 0u);
}

}  // namespace
}  // namespace spfgui_ns
