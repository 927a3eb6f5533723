// The tab component: the root of a panel. It knows the application base and
// aggregates an outside list container that keeps its tab items: every
// query it does not answer itself goes to the container, so the tab's node
// is the container's.
#include "components.h"
#include "base/export_boundary.h"
#include "base/outside_call.h"
#include "kcom/tree_interfaces.h"
#include "spfgui/panel_interfaces.h"
#include "veltratandem/tandem_components.h"

namespace spfgui_ns {
namespace {

using interface_kcom_ns::IDC_GUID;
using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;

kcom::T_ClassLock g_lock;

class T_Tab : public kcom::TComponent<T_Tab, main_ns::kcom_ns::T_SpfGuiTab, main_ns::kcom_ns::T_GetBase,
                                      main_ns::kcom_ns::T_Bind, libkcom_ns::T_ReadGuid> {
 public:
  explicit T_Tab(main_ns::T_Base* base) : base_(base) {
    IDC_Unknown* container = nullptr;
    seh_ns::TryOutside([&] { return Veltra_QKCom_aaa(&libkcom_ns::GUID_VeltraItcContainer.guid, &container, nullptr); });
    container_.Adopt(IDC_AutoSPtr<IDC_Unknown>(container));
  }

  static const IDC_NamedGUID& ClassRecord() { return kcom_ns::GUID_SpfGuiTab; }
  static kcom::T_ClassLock& ClassLock() { return g_lock; }

  // The factories only once the base is known; the container's answer is
  // passed on as it is.
  int32_t QueryFurther(const IDC_GUID& id, IDC_Unknown** out) {
    if (interface_kcom_ns::IsEqualGuid(id, kcom_ns::GUID_ModelSettings.guid) ||
        interface_kcom_ns::IsEqualGuid(id, kcom_ns::GUID_ModelSpecifyGui.guid)) {
      if (base_ == nullptr) return -1;
      return AnswerModelFactory<TabEditorTag, TabGuiMakerTag>(id, Unknown(), out);
    }
    return container_.Query(id, out);
  }

  // Every operation is called through the table by the host: one that
  // raised answers its failure.
  // T_SpfGuiTab
  bool GetAvailTabItemList(IDC_Unknown** out) override {
    return seh_ns::CalledOperation(false, [&] { return base_ != nullptr && NewAvailTabItemList(out); });
  }
  bool GetTabItemList(IDC_Unknown** out) override {
    return seh_ns::CalledOperation(false,
                                   [&] { return base_ != nullptr && NewTabItemList(Unknown(), container_.Get(), out); });
  }

  // T_GetBase
  main_ns::T_Base* GetBase() override { return base_; }

  // T_Bind
  int32_t Bind(const IDC_GUID* key, IDC_Unknown* object) override {
    return seh_ns::CalledOperation(-1, [&] {
      if (key == nullptr || !interface_kcom_ns::IsEqualGuid(*key, kcom_ns::GUID_MainBase.guid)) return -1;
      base_ = BaseOf(object);
      return 0;
    });
  }

  // T_ReadGuid
  bool ReadClass(IDC_NamedGUID* out) override {
    return seh_ns::CalledOperation(false, [&] {
      ReadGuid(out);
      return true;
    });
  }

 private:
  main_ns::T_Base* base_;  // not counted
  kcom::T_HeldObject container_;
};

}  // namespace

IDC_Unknown* NewTab(IDC_Unknown* context) {
  T_Tab* tab = T_Tab::MakeObject(BaseOf(context));
  return tab != nullptr ? tab->Unknown() : nullptr;
}

}  // namespace spfgui_ns
