// The gadget component: one widget of a panel, kept in its own data-tree
// node ("title", and "settings" filled from the preset it was made with).
// Bound to its tab item, it hands every query it does not answer to it.
#include "components.h"
#include "base/export_boundary.h"
#include "kcom/tree_holders.h"
#include "kcom/tree_interfaces.h"
#include "spfgui/panel_interfaces.h"
#include "vocabulary.h"

namespace spfgui_ns {
namespace {

using interface_kcom_ns::IDC_GUID;
using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;

kcom::T_ClassLock g_lock;

class T_Gadget : public kcom::TComponent<T_Gadget, main_ns::kcom_ns::T_SpfGuiGadget, libkcom_ns::T_ReadGuid,
                                         veltra_ns::T_ObjectInstance, veltra_ns::T_AllocIterator,
                                         main_ns::kcom_ns::T_Bind> {
 public:
  explicit T_Gadget(int32_t preset) : preset_(preset) {}

  static const IDC_NamedGUID& ClassRecord() { return libspfgui::lib_ns::GUID_Prv_SpfGuiEpVumComA; }
  static kcom::T_ClassLock& ClassLock() { return g_lock; }

  int32_t QueryFurther(const IDC_GUID& id, IDC_Unknown** out) {
    const int32_t factory = AnswerModelFactory<GadgetEditorTag, GadgetGuiMakerTag>(id, Unknown(), out);
    if (factory != kNotAFactoryQuery) return factory;
    return owner_.Query(id, out) == 0 ? 0 : -1;
  }

  // T_SpfGuiGadget
  // Every operation is called through the table, also by the companion
  // and the host: one that raised answers its failure.
  bool GetTitle(char* buffer, int32_t size) override {
    return seh_ns::CalledOperation(false, [&] { return ReadNodeTitle(node_.get(), buffer, size); });
  }
  bool SetTitle(const char* title) override {
    return seh_ns::CalledOperation(false, [&] { return WriteNodeTitle(node_.get(), title); });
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
      node_.reset();
      return false;
    });
  }
  bool Create(IDC_Unknown*, Veltra_Iterator iterator, Veltra_Path path, const char* text) override {
    return seh_ns::CalledOperation(false, [&] {
      if (Veltra_MakeDir_tps(iterator, path, text) != 1) return false;
      node_.reset(Veltra_AllocIterator_tps(iterator, path, text));
      if (node_ && preset_ >= 0) WriteSettings();
      return static_cast<bool>(node_);
    });
  }
  bool Close() override {
    return seh_ns::CalledOperation(false, [this] {
      node_.reset();
      return true;
    });
  }
  bool Open(Veltra_Iterator iterator, Veltra_Path path, const char* text) override {
    return seh_ns::CalledOperation(false, [&] {
      node_.reset(Veltra_AllocIterator_tps(iterator, path, text));
      return static_cast<bool>(node_);
    });
  }

  // T_AllocIterator
  Veltra_Iterator AllocIterator() override {
    return seh_ns::CalledOperation(static_cast<Veltra_Iterator>(nullptr), [this] {
      return node_ ? Veltra_AllocIterator_tps(node_.get(), nullptr, nullptr) : nullptr;
    });
  }

  // T_Bind
  int32_t Bind(const IDC_GUID* key, IDC_Unknown* object) override {
    return seh_ns::CalledOperation(-1, [&] { return BindToOwner(key, object, owner_); });
  }

 private:
  // A failed write leaves what was written before it; the gadget's node
  // stands regardless.
  void WriteSettings() {
    kcom::IteratorHolder settings(Veltra_AllocMakeDir_tpsi(node_.get(), nullptr, "settings", 1));
    const PresetRow* row = PresetDefaults(preset_);
    if (!settings || row == nullptr) return;
    if (Veltra_MakeString_tpss(settings.get(), nullptr, "gadget", row->group) != 1) return;
    if (Veltra_MakeString_tpss(settings.get(), nullptr, "attr", row->parameters) != 1) return;
    if (!row->has_level) return;
    if (Veltra_Make32Bit_tpsi(settings.get(), nullptr, "kind", row->level.kind) != 1) return;
    // "kind" and "index" stand together or not at all.
    if (Veltra_Make32Bit_tpsi(settings.get(), nullptr, "index", row->level.index) != 1)
      Veltra_Remove_tpsi(settings.get(), nullptr, "kind", 0);
  }

  kcom::T_HeldObject owner_;
  kcom::IteratorHolder node_;
  int32_t preset_;
};

}  // namespace

IDC_Unknown* NewGadget(IDC_Unknown* context) {
  int32_t preset = -1;
  if (IDC_AutoSPtr<libkcom_ns::T_32BitValue> value = kcom::QueryAs<libkcom_ns::T_32BitValue>(context)) {
    // An empty value reads 0; the context may be outside code's.
    libkcom_ns::T_32BitValue* const read = value.Get();
    seh_ns::TryOutside([&] { return read->Get(&preset); });
  }
  T_Gadget* gadget = T_Gadget::MakeObject(preset);
  return gadget != nullptr ? gadget->Unknown() : nullptr;
}

}  // namespace spfgui_ns
