// The host and the outside component framework call our components'
// operations through their tables and cannot catch our exceptions. For each
// family of operations (the root operations every component shares, the
// factory object a model answers, an editor's MakeGui and the gadget it
// hands out) the work is made to throw std::bad_alloc once: the operation
// answers its failure through the table the outside caller uses, nothing
// escapes, and the object keeps working for twenty ordinary calls after.
#include <new>

#include "components.h"
#include "editor_component.h"
#include "gtest/gtest.h"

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

// One object of a family, as the outside caller holds it, and its one
// operation under test: true when it answered its success form.
struct Subject {
  IDC_Unknown* object = nullptr;  // one count, given back by the case
  bool (*call)(IDC_Unknown* object);
  // The operation answered its failure form.
  bool (*failed)(IDC_Unknown* object);
};

int32_t Query(IDC_Unknown* object, IDC_Unknown** out) { return object->QueryInterface(&kAskedClass.guid, out); }

Subject QuerySubject() {
  Subject subject;
  subject.object = T_Component::MakeObject()->Unknown();
  subject.call = [](IDC_Unknown* object) {
    IDC_Unknown* answer = nullptr;
    if (Query(object, &answer) != 0 || answer != object) return false;
    return answer->Release() == 1;
  };
  subject.failed = [](IDC_Unknown* object) {
    IDC_Unknown* answer = nullptr;
    return Query(object, &answer) == -1 && answer == nullptr;
  };
  return subject;
}

// MakeGui through the T_MakeGui table; a made gadget is disposed at once.
bool MakeAndDispose(IDC_Unknown* object) {
  main_ns::T_Gui* made = static_cast<main_ns::kcom_ns::T_MakeGui*>(object)->MakeGui();
  if (made == nullptr) return false;
  made->Dispose();
  return true;
}
bool MakesNothing(IDC_Unknown* object) {
  return static_cast<main_ns::kcom_ns::T_MakeGui*>(object)->MakeGui() == nullptr;
}

Subject MakerSubject() {
  IDC_Unknown* maker = nullptr;
  EXPECT_EQ(kcom::TGuiMaker<MakerTag>::Answer(nullptr, &MakeArmed, &maker), 0);
  return Subject{maker, &MakeAndDispose, &MakesNothing};
}

Subject EditorSubject() {
  return Subject{T_Editor::MakeObject()->Unknown(), &MakeAndDispose, &MakesNothing};
}

struct Case {
  const char* name;
  Subject (*make)();
};

constexpr Case kCases[] = {
    {"a component's QueryInterface, its own query step throwing", &QuerySubject},
    {"a model's GUI maker: MakeGui, the make function throwing", &MakerSubject},
    {"an editor: MakeGui, its control set-up throwing", &EditorSubject},
};

TEST(OperationFrameTest, AnOperationWhoseWorkThrowsAnswersItsFailureAndTheObjectKeepsWorking) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Subject subject = c.make();
    ASSERT_NE(subject.object, nullptr);

    g_throw_next = true;
    bool failed = false;
    EXPECT_NO_THROW(failed = subject.failed(subject.object));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(g_throw_next) << "the work never ran";

    for (int i = 0; i < 20; ++i) {
      bool done = false;
      EXPECT_NO_THROW(done = subject.call(subject.object));
      EXPECT_TRUE(done) << "call " << i;
    }
    // The one count the case holds is the last: the object ends here.
    EXPECT_EQ(subject.object->Release(), 0u);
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
