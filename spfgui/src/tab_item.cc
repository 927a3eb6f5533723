// The tab-item component: a titled page of a panel, kept in its own node
// ("title"), with its gadgets in an outside list container at "list".
// Bound to its tab, it hands every query it does not answer to it.
#include "components.h"
#include "base/export_boundary.h"
#include "base/outside_call.h"
#include "kcom/tree_holders.h"
#include "kcom/tree_interfaces.h"
#include "spfgui/panel_interfaces.h"
#include "veltratandem/tandem_components.h"
#include "vocabulary.h"

namespace spfgui_ns {
namespace {

using interface_kcom_ns::IDC_GUID;
using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;

kcom::T_ClassLock g_lock;

class T_TabItem : public kcom::TComponent<T_TabItem, main_ns::kcom_ns::T_SpfGuiTabItem, libkcom_ns::T_ReadGuid,
                                          veltra_ns::T_ObjectInstance, main_ns::kcom_ns::T_Bind> {
 public:
  static const IDC_NamedGUID& ClassRecord() { return libspfgui::lib_ns::GUID_Prv_SpfGuiTabItem; }
  static kcom::T_ClassLock& ClassLock() { return g_lock; }

  int32_t QueryFurther(const IDC_GUID& id, IDC_Unknown** out) {
    const int32_t factory = AnswerModelFactory<TabItemEditorTag, TabItemGuiMakerTag>(id, Unknown(), out);
    if (factory != kNotAFactoryQuery) return factory;
    return owner_.Query(id, out) == 0 ? 0 : -1;
  }

  // Every operation is called through the table, also by the companion
  // and the host: one that raised answers its failure.
  // T_SpfGuiTabItem
  bool GetTitle(char* buffer, int32_t size) override {
    return seh_ns::CalledOperation(false, [&] { return ReadNodeTitle(node_.get(), buffer, size); });
  }
  bool SetTitle(const char* title) override {
    return seh_ns::CalledOperation(false, [&] { return WriteNodeTitle(node_.get(), title); });
  }
  bool GetAvailGadgetList(IDC_Unknown** out) override {
    return seh_ns::CalledOperation(false, [&] { return NewAvailGadgetList(out); });
  }
  // Also without a container yet: the list's operations then fail.
  bool GetGadgetList(IDC_Unknown** out) override {
    return seh_ns::CalledOperation(false, [&] { return NewGadgetList(Unknown(), container_.Get(), out); });
  }

  // T_ReadGuid
  bool ReadClass(IDC_NamedGUID* out) override {
    return seh_ns::CalledOperation(false, [&] {
      ReadGuid(out);
      return true;
    });
  }

  // T_ObjectInstance
  bool Discard() override {
    return seh_ns::CalledOperation(false, [this] {
      Drop();
      return false;
    });
  }
  bool Create(IDC_Unknown* context, Veltra_Iterator iterator, Veltra_Path path, const char* text) override {
    return seh_ns::CalledOperation(false, [&] { return CreateWork(context, iterator, path, text); });
  }
  bool Close() override {
    return seh_ns::CalledOperation(false, [this] {
      Drop();
      return true;
    });
  }
  bool Open(Veltra_Iterator iterator, Veltra_Path path, const char* text) override {
    return seh_ns::CalledOperation(false, [&] { return OpenWork(iterator, path, text); });
  }

  bool Whole() const { return whole_; }

  // T_Bind
  int32_t Bind(const IDC_GUID* key, IDC_Unknown* object) override {
    return seh_ns::CalledOperation(-1, [&] { return BindToOwner(key, object, owner_); });
  }

 private:
  // Called back by the companion from inside its Append (the list's New):
  // a container that fails or raises leaves the item without storage, which
  // the list then finds (TabItemIsWhole) and takes out again.
  bool CreateWork(IDC_Unknown* context, Veltra_Iterator iterator, Veltra_Path path, const char* text) {
    whole_ = false;
    if (Veltra_MakeDir_tps(iterator, path, text) != 1) return false;
    node_.reset(Veltra_AllocIterator_tps(iterator, path, text));
    if (!node_) return false;
    bool storage_failed = false;
    if (WithNewContainer(iterator, path, text, [&](veltra_ns::T_ObjectInstance* list, Veltra_Path at) {
          storage_failed =
              !seh_ns::TryOutside([&] { return list->Create(context, iterator, at, "list"); }).value_or(false);
          return !storage_failed;
        }))
      return true;
    // A container that failed or raised in its own Create may have left
    // part of its storage: the node made here goes again with it. (Without
    // a container the node stays, as it does for a refusal.)
    if (storage_failed) {
      node_.reset();
      Veltra_Remove_tpsi(iterator, path, text, 1);
    }
    return false;
  }
  bool OpenWork(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
    whole_ = false;
    node_.reset(Veltra_AllocIterator_tps(iterator, path, text));
    if (!node_) return false;
    return WithNewContainer(iterator, path, text, [&](veltra_ns::T_ObjectInstance* list, Veltra_Path at) {
      return seh_ns::TryOutside([&] { return list->Open(iterator, at, "list"); }).value_or(false);
    });
  }

  // A new list container in place of the one held, and `work` on its
  // storage at the path of (path, text); false when any step fails, and
  // then the item keeps no container (it is given back at once).
  template <class Work>
  bool WithNewContainer(Veltra_Iterator, Veltra_Path path, const char* text, Work work) {
    container_.Drop();
    IDC_Unknown* made = nullptr;
    seh_ns::TryOutside([&] { return Veltra_QKCom_aaa(&libkcom_ns::GUID_VeltraItcContainer.guid, &made, nullptr); });
    if (made == nullptr) return false;
    container_.Adopt(IDC_AutoSPtr<IDC_Unknown>(made));
    IDC_AutoSPtr<veltra_ns::T_ObjectInstance> list = kcom::QueryAs<veltra_ns::T_ObjectInstance>(made);
    kcom::PathHolder at(list ? Veltra_AllocPath_ps(path, text) : nullptr);
    whole_ = list && (at || (path == nullptr && text == nullptr)) && work(list.Get(), at.get());
    list.Reset();
    if (!whole_) container_.Drop();
    return whole_;
  }

  void Drop() {
    node_.reset();
    container_.Drop();
  }

  kcom::T_HeldObject owner_;
  kcom::T_HeldObject container_;
  kcom::IteratorHolder node_;
  // False after a Create or Open that did not make or open the storage.
  bool whole_ = true;
};

}  // namespace

bool TabItemIsWhole(IDC_Unknown* item) {
  // Only items made by NewTabItem are asked, whose primary table is this.
  return item != nullptr &&
         static_cast<T_TabItem*>(static_cast<main_ns::kcom_ns::T_SpfGuiTabItem*>(item))->Whole();
}

IDC_Unknown* NewTabItem() {
  T_TabItem* item = T_TabItem::MakeObject();
  return item != nullptr ? item->Unknown() : nullptr;
}

}  // namespace spfgui_ns
