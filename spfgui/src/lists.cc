// The lists through which a tab and a tab item hand out their children (one
// family over the owner's list container), and the lists of what can be
// added. A child list holds one reference on its owner and one on the
// container; every element it hands out is bound to the owner first. The
// container is the companion's: every call on it goes through the border's
// guard, and one that raised answers as a refusal.
#include "components.h"
#include "base/export_boundary.h"
#include "base/outside_call.h"
#include "handover.h"
#include "kcom/tree_interfaces.h"
#include "multi_data_value.h"
#include "spfgui/panel_interfaces.h"
#include "veltratandem/tandem_components.h"
#include "vocabulary.h"

namespace spfgui_ns {
namespace {

using apputil_ns::libkcom_ns::T_ContainerSmartVec;
using apputil_ns::libkcom_ns::T_ContainerVecEdit;
using interface_kcom_ns::IDC_GUID;
using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;

// Binds the element to the owner under the key both lists use.
void BindToListOwner(IDC_Unknown* element, IDC_Unknown* owner) {
  if (IDC_AutoSPtr<main_ns::kcom_ns::T_Bind> bind = kcom::QueryAs<main_ns::kcom_ns::T_Bind>(element)) {
    main_ns::kcom_ns::T_Bind* const binding = bind.Get();
    seh_ns::TryOutside([&] { return binding->Bind(&main_ns::kcom_ns::T_SpfGuiTab::kId.guid, owner); });
  }
}

template <class Class, class Interface>
class TChildList : public kcom::TComponent<Class, Interface> {
 public:
  TChildList(IDC_Unknown* owner, IDC_Unknown* container)
      : owner_(kcom::Share(owner)), container_(kcom::Share(container)) {}

  static const IDC_NamedGUID& ClassRecord() { return Interface::kId; }

  // Every operation is called through the table by the host: one that
  // raised answers its failure, and hands out no element.
  int32_t Count() override {
    return seh_ns::CalledOperation(-1, [this] {
      IDC_AutoSPtr<T_ContainerSmartVec> vector = Vector();
      T_ContainerSmartVec* const container = vector.Get();
      return container != nullptr ? seh_ns::TryOutside([&] { return container->Count(); }).value_or(-1) : -1;
    });
  }
  bool Get(uint32_t index, IDC_Unknown** out) override {
    return seh_ns::CalledOperation(false, [&] { return GetWork(index, out); });
  }
  bool Remove(uint32_t index) override {
    return seh_ns::CalledOperation(false, [&] { return RemoveAt(index); });
  }
  bool Move(uint32_t from, uint32_t to) override {
    return seh_ns::CalledOperation(false, [&] {
      IDC_AutoSPtr<T_ContainerVecEdit> edit = kcom::QueryAs<T_ContainerVecEdit>(container_.Get());
      T_ContainerVecEdit* const editing = edit.Get();
      return editing != nullptr &&
             seh_ns::TryOutside([&] { return editing->Move(nullptr, from, to, 1); }).value_or(0) == 1;
    });
  }

 protected:
  IDC_AutoSPtr<T_ContainerSmartVec> Vector() { return kcom::QueryAs<T_ContainerSmartVec>(container_.Get()); }

  // The element's reference is held until it is handed out, so that one
  // that could not be bound goes back to the container.
  bool GetWork(uint32_t index, IDC_Unknown** out) {
    IDC_AutoSPtr<T_ContainerSmartVec> vector = Vector();
    T_ContainerSmartVec* const container = vector.Get();
    if (container == nullptr || out == nullptr) return false;
    IDC_Unknown* element = nullptr;
    if (!seh_ns::TryOutside([&] { return container->Get(&element, index); })) return false;
    IDC_AutoSPtr<IDC_Unknown> held(element);
    if (!held) return false;
    BindToListOwner(held.Get(), owner_.Get());
    *out = held.Detach();
    return true;
  }

  bool RemoveAt(uint32_t index) {
    IDC_AutoSPtr<T_ContainerVecEdit> edit = kcom::QueryAs<T_ContainerVecEdit>(container_.Get());
    T_ContainerVecEdit* const editing = edit.Get();
    return editing != nullptr &&
           seh_ns::TryOutside([&] { return editing->Remove(nullptr, index, 1); }).value_or(0) != 0;
  }

  // Appends the element with a reference of the container's own; the
  // caller's creation reference goes to *out (bound to the owner) when
  // asked for, else it is dropped. False when the container refuses, or
  // when `whole` finds the element half made after the container gave it
  // its storage (a failure inside the nested call): the element is then
  // taken out again, so that the list holds no half-made element.
  template <class Whole>
  bool AppendAndHandOut(IDC_AutoSPtr<IDC_Unknown> element, IDC_Unknown** out, Whole whole) {
    IDC_AutoSPtr<T_ContainerSmartVec> vector = Vector();
    if (!vector || !element) return false;
    // The container is built by the other compiler: the shared reference
    // is its own from the call on.
    IDC_AutoSPtr<IDC_Unknown> shared = kcom::Share(element.Get());
    T_ContainerSmartVec* container = vector.Get();
    if (seh_ns::TryOutside([&] { return HandOver(container, &T_ContainerSmartVec::Append, std::move(shared)); })
            .value_or(0) == 0)
      return false;
    if (!whole(element.Get())) {
      const int32_t count = seh_ns::TryOutside([&] { return container->Count(); }).value_or(0);
      if (count > 0) RemoveAt(static_cast<uint32_t>(count - 1));
      return false;
    }
    if (out != nullptr) {
      BindToListOwner(element.Get(), owner_.Get());
      *out = element.Detach();
    }
    return true;
  }

  IDC_AutoSPtr<IDC_Unknown> owner_;
  IDC_AutoSPtr<IDC_Unknown> container_;
};

kcom::T_ClassLock g_gadget_list_lock;

class T_GadgetList : public TChildList<T_GadgetList, main_ns::kcom_ns::T_SpfGuiGadgetList> {
 public:
  using TChildList::TChildList;
  static kcom::T_ClassLock& ClassLock() { return g_gadget_list_lock; }

  int32_t QueryFurther(const IDC_GUID& id, IDC_Unknown** out) { return kcom::QueryThrough(container_.Get(), id, out); }

  // The gadget is made through the library factory and reads its preset
  // from a multi data value.
  bool New(IDC_Unknown** out, int32_t preset) override {
    return seh_ns::CalledOperation(false, [&] { return NewWork(out, preset); });
  }

 private:
  bool NewWork(IDC_Unknown** out, int32_t preset) {
    if (!Vector()) return false;
    T_MultiDataValue* made_value = T_MultiDataValue::MakeObject();
    if (made_value == nullptr) return false;
    IDC_AutoSPtr<IDC_Unknown> value(made_value->Unknown());
    made_value->Set(preset, nullptr);  // our own object, through its own class
    IDC_Unknown* gadget = nullptr;
    IDC_Unknown* const context = value.Get();
    seh_ns::TryOutside([&] { return Veltra_QKCom_aaa(&libspfgui::lib_ns::GUID_Prv_SpfGuiEpVumComA.guid, &gadget, context); });
    return AppendAndHandOut(IDC_AutoSPtr<IDC_Unknown>(gadget), out, [](IDC_Unknown*) { return true; });
  }
};

kcom::T_ClassLock g_tab_item_list_lock;

class T_TabItemList : public TChildList<T_TabItemList, main_ns::kcom_ns::T_SpfGuiTabItemList> {
 public:
  using TChildList::TChildList;
  static kcom::T_ClassLock& ClassLock() { return g_tab_item_list_lock; }

  // The container first, then the owner (the tab).
  int32_t QueryFurther(const IDC_GUID& id, IDC_Unknown** out) {
    if (kcom::QueryThrough(container_.Get(), id, out) == 0) return 0;
    return kcom::QueryThrough(owner_.Get(), id, out);
  }

  bool New(IDC_Unknown** out) override {
    return seh_ns::CalledOperation(
        false, [&] { return AppendAndHandOut(IDC_AutoSPtr<IDC_Unknown>(NewTabItem()), out, &TabItemIsWhole); });
  }
};

kcom::T_ClassLock g_avail_gadget_lock;

class T_AvailGadgetList : public kcom::TComponent<T_AvailGadgetList, main_ns::kcom_ns::T_SpfGuiAvailGadgetList> {
 public:
  static const IDC_NamedGUID& ClassRecord() { return main_ns::kcom_ns::T_SpfGuiAvailGadgetList::kId; }
  static kcom::T_ClassLock& ClassLock() { return g_avail_gadget_lock; }

  int32_t Count() override { return kPresetCount; }
  bool GetName(int32_t preset, char* buffer, int32_t size) override {
    return seh_ns::CalledOperation(false, [&] { return PresetName(preset, buffer, size); });
  }
  bool GetMenuText(int32_t preset, char* buffer, int32_t size) override {
    return seh_ns::CalledOperation(false, [&] { return PresetMenuText(preset, buffer, size); });
  }
};

kcom::T_ClassLock g_avail_tab_item_lock;

class T_AvailTabItemList
    : public kcom::TComponent<T_AvailTabItemList, main_ns::kcom_ns::T_SpfGuiAvailTabItemList> {
 public:
  static const IDC_NamedGUID& ClassRecord() { return main_ns::kcom_ns::T_SpfGuiAvailTabItemList::kId; }
  static kcom::T_ClassLock& ClassLock() { return g_avail_tab_item_lock; }

  int32_t Count() override { return 0; }
};

template <class List, class... Args>
bool HandOutNew(IDC_Unknown** out, Args... args) {
  if (out == nullptr) return false;
  List* list = List::MakeObject(args...);
  if (list == nullptr) return false;
  *out = list->Unknown();
  return true;
}

}  // namespace

bool NewGadgetList(IDC_Unknown* owner, IDC_Unknown* container, IDC_Unknown** out) {
  return HandOutNew<T_GadgetList>(out, owner, container);
}
bool NewTabItemList(IDC_Unknown* owner, IDC_Unknown* container, IDC_Unknown** out) {
  return HandOutNew<T_TabItemList>(out, owner, container);
}
bool NewAvailGadgetList(IDC_Unknown** out) { return HandOutNew<T_AvailGadgetList>(out); }
bool NewAvailTabItemList(IDC_Unknown** out) { return HandOutNew<T_AvailTabItemList>(out); }

}  // namespace spfgui_ns
