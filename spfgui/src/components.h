// The library's component classes as the factory and the lists make them.
// Each answers a new object with count 1 owned by the caller, or null.
#ifndef SPFGUI_SRC_COMPONENTS_H_
#define SPFGUI_SRC_COMPONENTS_H_

#include "gui/gadget.h"
#include "kcom/component.h"

namespace spfgui_ns {

// The context may offer T_GetBase (the application base); it is not kept.
interface_kcom_ns::IDC_Unknown* NewTab(interface_kcom_ns::IDC_Unknown* context);
interface_kcom_ns::IDC_Unknown* NewTabItem();
// Whether a tab item made by NewTabItem is whole: false when the storage it
// was given (its container's) could not be made or opened.
bool TabItemIsWhole(interface_kcom_ns::IDC_Unknown* item);
// The context may offer T_32BitValue (the preset number); it is not kept.
interface_kcom_ns::IDC_Unknown* NewGadget(interface_kcom_ns::IDC_Unknown* context);

// The lists: a new list (count 1) in *out, true when made. A child list
// holds its owner and the owner's container (which may be null: its
// operations then fail).
bool NewGadgetList(interface_kcom_ns::IDC_Unknown* owner, interface_kcom_ns::IDC_Unknown* container,
                   interface_kcom_ns::IDC_Unknown** out);
bool NewTabItemList(interface_kcom_ns::IDC_Unknown* owner, interface_kcom_ns::IDC_Unknown* container,
                    interface_kcom_ns::IDC_Unknown** out);
bool NewAvailGadgetList(interface_kcom_ns::IDC_Unknown** out);
bool NewAvailTabItemList(interface_kcom_ns::IDC_Unknown** out);

// The run-time widgets of the models (the caller owns the answer; null
// without an application base or when nothing could be made).
main_ns::T_Gui* MakeGadgetGui(interface_kcom_ns::IDC_Unknown* gadget);
main_ns::T_Gui* MakeTabItemGui(interface_kcom_ns::IDC_Unknown* item);
main_ns::T_Gui* MakeTabGui(interface_kcom_ns::IDC_Unknown* tab);

// The settings editors' answers to a model's settings query: a new editor
// (count 1) in *out, 0; or null and -1. An editor's MakeGui answers null for
// a gadget or tab item without a node and for a tab without an application
// base.
int32_t AnswerGadgetEditor(interface_kcom_ns::IDC_Unknown* gadget, interface_kcom_ns::IDC_Unknown** out);
int32_t AnswerTabItemEditor(interface_kcom_ns::IDC_Unknown* item, interface_kcom_ns::IDC_Unknown** out);
int32_t AnswerTabEditor(interface_kcom_ns::IDC_Unknown* tab, interface_kcom_ns::IDC_Unknown** out);

// An object handed out through an out argument, held.
template <class Fill>
IDC_AutoSPtr<interface_kcom_ns::IDC_Unknown> Out(Fill fill) {
  interface_kcom_ns::IDC_Unknown* out = nullptr;
  fill(&out);
  return IDC_AutoSPtr<interface_kcom_ns::IDC_Unknown>(out);
}

// The application base a model reaches through T_GetBase; null without.
main_ns::T_Base* BaseOf(interface_kcom_ns::IDC_Unknown* model);
// The GUI of the maker a model answers for `query` (GUID_ModelSettings or
// GUID_ModelSpecifyGui); empty when the model offers none or it makes none.
main_ns::T_GuiHolder ModelGui(interface_kcom_ns::IDC_Unknown* model, const interface_kcom_ns::IDC_GUID& query);

// The records of the objects a model answers for its editor and its
// run-time GUI, with what each makes; each kind of maker is a class of its
// own.
struct GadgetEditorTag {
  static constexpr interface_kcom_ns::IDC_NamedGUID kRecord = {
      main_ns::kcom_ns::T_MakeGui::kId.guid, "libspfgui:lib_ns::T_ImpSpfGuiEpVumComA_EditGui"};
  static int32_t Answer(interface_kcom_ns::IDC_Unknown* model, interface_kcom_ns::IDC_Unknown** out) {
    return AnswerGadgetEditor(model, out);
  }
};
struct GadgetGuiMakerTag {
  static constexpr interface_kcom_ns::IDC_NamedGUID kRecord = {main_ns::kcom_ns::T_MakeGui::kId.guid,
                                                               "libspfgui:lib_ns::T_SpfGuiEpVumComA_MakeGui"};
  static main_ns::T_Gui* Make(interface_kcom_ns::IDC_Unknown* model) { return MakeGadgetGui(model); }
};
struct TabItemEditorTag {
  static constexpr interface_kcom_ns::IDC_NamedGUID kRecord = {main_ns::kcom_ns::T_MakeGui::kId.guid,
                                                               "libspfgui:lib_ns::T_ImpSpfGuiTabItem_EditGui"};
  static int32_t Answer(interface_kcom_ns::IDC_Unknown* model, interface_kcom_ns::IDC_Unknown** out) {
    return AnswerTabItemEditor(model, out);
  }
};
struct TabItemGuiMakerTag {
  static constexpr interface_kcom_ns::IDC_NamedGUID kRecord = {main_ns::kcom_ns::T_MakeGui::kId.guid,
                                                               "libspfgui:lib_ns::T_SpfGuiTabItem_MakeGui"};
  static main_ns::T_Gui* Make(interface_kcom_ns::IDC_Unknown* model) { return MakeTabItemGui(model); }
};
struct TabEditorTag {
  static constexpr interface_kcom_ns::IDC_NamedGUID kRecord = {main_ns::kcom_ns::T_MakeGui::kId.guid,
                                                               "libspfgui:lib_ns::T_ImpSpfGuiTab_EditGui"};
  static int32_t Answer(interface_kcom_ns::IDC_Unknown* model, interface_kcom_ns::IDC_Unknown** out) {
    return AnswerTabEditor(model, out);
  }
};
struct TabGuiMakerTag {
  static constexpr interface_kcom_ns::IDC_NamedGUID kRecord = {main_ns::kcom_ns::T_MakeGui::kId.guid,
                                                               "libspfgui:lib_ns::T_SpfGuiTab_MakeGui"};
  static main_ns::T_Gui* Make(interface_kcom_ns::IDC_Unknown* model) { return MakeTabGui(model); }
};

// Answers the two factory queries of a model: a new maker holding a
// reference on the model. -2 when the identifier is neither.
template <class EditorTag, class MakerTag>
int32_t AnswerModelFactory(const interface_kcom_ns::IDC_GUID& id, interface_kcom_ns::IDC_Unknown* model,
                           interface_kcom_ns::IDC_Unknown** out) {
  if (interface_kcom_ns::IsEqualGuid(id, kcom_ns::GUID_ModelSettings.guid)) return EditorTag::Answer(model, out);
  if (interface_kcom_ns::IsEqualGuid(id, kcom_ns::GUID_ModelSpecifyGui.guid))
    return kcom::TGuiMaker<MakerTag>::Answer(model, &MakerTag::Make, out);
  return -2;
}
constexpr int32_t kNotAFactoryQuery = -2;

// Bind of a tab's child (tab item, gadget): only the key T_SpfGuiTab is
// accepted, and the owner is held (null drops it).
int32_t BindToOwner(const interface_kcom_ns::IDC_GUID* key, interface_kcom_ns::IDC_Unknown* owner,
                    kcom::T_HeldObject& held);

}  // namespace spfgui_ns

#endif  // SPFGUI_SRC_COMPONENTS_H_
