// The run-time widgets of the models: a gadget's widget comes from the
// outside GUI-object library, a tab item's is a group container of its
// gadgets' widgets, a tab's a tab gadget with one page per item.
#include <cstring>

#include "components.h"
#include "base/outside_call.h"
#include "kcom/tree_holders.h"
#include "kcom/tree_interfaces.h"
#include "run_time_panel.h"
#include "rzlibgui/rzlibgui.h"
#include "spfgui/panel_interfaces.h"

namespace spfgui_ns {
namespace {

using interface_kcom_ns::IDC_Unknown;
using Ref = IDC_AutoSPtr<IDC_Unknown>;

// Code pages of the page titles.
constexpr int32_t kCodePageSystem = 0;
constexpr int32_t kCodePageUtf8 = 2;

}  // namespace

// The models and their makers may be outside code's (a host's): asked
// through the border's guard, a call that raised answers nothing.
main_ns::T_Base* BaseOf(IDC_Unknown* model) {
  // The base is returned as a bare pointer and no reference to it is taken here. Null stands for a
  // model without T_GetBase, a null base and a call that raised alike, so the makers below need a
  // single check.
  IDC_AutoSPtr<main_ns::kcom_ns::T_GetBase> source = kcom::QueryAs<main_ns::kcom_ns::T_GetBase>(model);
  main_ns::kcom_ns::T_GetBase* const asked = source.Get();
  return asked != nullptr ? seh_ns::TryOutside([&] { return asked->GetBase(); }).value_or(nullptr) : nullptr;
}

// Two queries lead to the widget: the model is asked for `query`, then that answer for T_MakeGui.
// Whichever step fails, the caller gets an empty holder, so testing the holder is enough.
main_ns::T_GuiHolder ModelGui(IDC_Unknown* model, const interface_kcom_ns::IDC_GUID& query) {
  IDC_Unknown* answer = nullptr;
  if (kcom::QueryThrough(model, query, &answer) != 0) return main_ns::T_GuiHolder();
  // Holding the answer gives its reference back on each way out, also when it turns out to have no
  // T_MakeGui.
  Ref maker_object(answer);
  IDC_AutoSPtr<main_ns::kcom_ns::T_MakeGui> maker = kcom::QueryAs<main_ns::kcom_ns::T_MakeGui>(answer);
  main_ns::kcom_ns::T_MakeGui* const making = maker.Get();
  if (making == nullptr) return main_ns::T_GuiHolder();
  return main_ns::T_GuiHolder(seh_ns::TryOutside([&] { return making->MakeGui(); }).value_or(nullptr));
}

// The base is required, the stored settings are not: without storage, a node or a "settings"
// child, the widget is still requested, with null settings.
main_ns::T_Gui* MakeGadgetGui(IDC_Unknown* gadget) {
  main_ns::T_Base* base = BaseOf(gadget);
  if (base == nullptr) return nullptr;
  IDC_AutoSPtr<veltra_ns::T_AllocIterator> storage = kcom::QueryAs<veltra_ns::T_AllocIterator>(gadget);
  veltra_ns::T_AllocIterator* const stored = storage.Get();
  kcom::IteratorHolder node(
      stored != nullptr ? seh_ns::TryOutside([&] { return stored->AllocIterator(); }).value_or(nullptr) : nullptr);
  kcom::IteratorHolder settings(node ? Veltra_AllocIterator_tps(node.get(), nullptr, "settings") : nullptr);
  static constexpr char kObjectType[] = "object.rz-epgui.VumCompA";
  std::optional<IDC_AutoSPtr<main_ns::T_Gui>> widget = seh_ns::TryOutside(
      [&] { return main_ns::NewVeltraGuiObject(base, kObjectType, kObjectType, settings.get()); });
  // An empty optional means the outside call raised. Otherwise Detach hands the widget's reference
  // to the caller instead of dropping it when `widget` goes out of scope.
  return widget ? widget->Detach() : nullptr;
}

main_ns::T_Gui* MakeTabItemGui(IDC_Unknown* item) {
  // The base serves only as a condition here: an item without one gets no widget, though the group
  // itself is made without it.
  if (BaseOf(item) == nullptr) return nullptr;
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItem> page = kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiTabItem>(item);
  if (!page) return nullptr;
  Ref list_object = Out([&](IDC_Unknown** out) { page->GetGadgetList(out); });
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiGadgetList> list =
      kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiGadgetList>(list_object.Get());
  // A missing list counts as empty, and the item then still yields a group, just without children.
  // MakeTabGui differs: it answers null for an empty list.
  const int32_t count = list ? list->Count() : 0;
  T_ObjectHolder<T_GroupContainer> group = NewGroupContainer();
  if (!group) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    Ref gadget = Out([&](IDC_Unknown** out) { list->Get(static_cast<uint32_t>(i), out); });
    main_ns::T_GuiHolder widget = ModelGui(gadget.Get(), kcom_ns::GUID_ModelSpecifyGui.guid);
    // A gadget that yields no widget is left out, and the others keep their order.
    if (widget) group->AddChild(std::move(widget), 0);
  }
  return group.Take();
}

main_ns::T_Gui* MakeTabGui(IDC_Unknown* tab) {
  main_ns::T_Base* base = BaseOf(tab);
  if (base == nullptr) return nullptr;
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTab> panel = kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiTab>(tab);
  if (!panel) return nullptr;
  Ref list_object = Out([&](IDC_Unknown** out) { panel->GetTabItemList(out); });
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItemList> list =
      kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiTabItemList>(list_object.Get());
  const int32_t count = list ? list->Count() : 0;
  // An empty tab has no run-time widget.
  if (count < 1) return nullptr;
  T_ObjectHolder<T_TabGadget> tabs = NewTabGadget(base, 0);
  if (!tabs) return nullptr;
  tabs->SetTextEx(nullptr, kOptionMaxWidth, 0);
  tabs->SetTextEx(nullptr, kOptionMaxHeight, 0);
  for (int32_t i = 0; i < count; ++i) {
    Ref item = Out([&](IDC_Unknown** out) { list->Get(static_cast<uint32_t>(i), out); });
    IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItem> page =
        kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiTabItem>(item.Get());
    char title[256] = {};
    // A title counts only if the page interface exists, GetTitle succeeds and the text is not
    // empty.
    const bool titled = page && page->GetTitle(title, sizeof(title)) && title[0] != 0;
    // `count` is the number of items in the list, not of pages made. A lone untitled item gets an
    // empty title; with two items an untitled one gets "?", even if the other is skipped for lack
    // of a widget.
    const char* text = titled ? title : (count == 1 ? "" : "?");
    // Only titles read from the model are passed as UTF-8; the placeholders are plain ASCII.
    const int32_t code_page = titled ? kCodePageUtf8 : kCodePageSystem;
    main_ns::T_GuiHolder widget = ModelGui(item.Get(), kcom_ns::GUID_ModelSpecifyGui.guid);
    if (!widget) continue;
    // The title is set only after the page was accepted, so a skipped or refused item leaves no
    // title behind.
    if (tabs->AddChild(std::move(widget), 0)) tabs->SetTextEx(text, -1, code_page);
  }
  return tabs.Take();
}

}  // namespace spfgui_ns
