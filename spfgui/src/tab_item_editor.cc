/*
 * Builds the controls that edit one tab item and keeps them in step with it. SetUp lays them out
 * and fills them, and the static callbacks turn control notifications back into calls on the
 * editor through the address registered with them. Row positions in the list box serve directly as
 * indexes into the item's gadget list, which is fetched anew for each operation. Adding, removing
 * or moving a gadget therefore refills the box first, then updates the enabled states and shows
 * the selected gadget, because both later steps read the selection.
 */
#include "tab_item_editor.h"

#include <algorithm>
#include <cstring>

#include "base/export_boundary.h"
#include "components.h"
#include "editor_support.h"
#include "gui/font.h"
#include "gui/menu.h"
#include "language_text.h"
#include "run_time_panel.h"

namespace spfgui_ns {
namespace {

using interface_kcom_ns::IDC_Unknown;
using Ref = IDC_AutoSPtr<IDC_Unknown>;

constexpr int32_t kCodePageUtf8 = 2;
constexpr int kTextSize = 256;
// A group prefix is cut to this many characters.
constexpr size_t kMaxPrefix = 31;
// Stored as the title of a new gadget when the preset list yields no name for it.
constexpr char kUnknownPresetTitle[] = "--unknown--";
// Title fields show this many average characters.
constexpr int32_t kTitleFieldWidth = 24;

// An empty string stands both for a title that cannot be read and for one that is really empty;
// FillList shows its untitled text for either.
std::string TitleOf(IDC_Unknown* gadget) {
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiGadget> titled = kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiGadget>(gadget);
  char title[kTextSize] = {};
  if (!titled || !titled->GetTitle(title, sizeof(title))) return std::string();
  return title;
}

// Without plain_font the label keeps the font it has. SetUp passes false for the two panel labels
// and true for the native statics.
void SetLabel(intui_gui::IDC_NativeStatic& label, const std::string& text, bool plain_font) {
  if (plain_font) label.SetFont(intui_gui::FontPlain());
  label.SetText(text.c_str(), kCodePageUtf8);
}

}  // namespace

std::vector<PresetMenuLine> PresetMenuLines(main_ns::kcom_ns::T_SpfGuiAvailGadgetList* presets) {
  std::vector<PresetMenuLine> lines;
  // ChoosePreset passes its query result on unchecked, so a page without a preset list ends up
  // with an empty menu here.
  if (presets == nullptr) return lines;
  const int32_t count = presets->Count();
  std::string last_prefix;
  for (int32_t preset = 0; preset < count; ++preset) {
    char text[kTextSize] = {};
    // A preset without a text is left out, but the numbers go on: if preset 1 is skipped, the next
    // line carries preset 2. The number, not the line's place, says what was chosen.
    if (!presets->GetMenuText(preset, text, sizeof(text))) continue;
    bool separator = false;
    // A text without a "/" leaves last_prefix alone, so "A/x", "B", "A/y" counts as one group and
    // gets a single separator, before "A/x".
    if (const char* slash = std::strchr(text, '/')) {
      const std::string prefix(text, std::min(static_cast<size_t>(slash - text), kMaxPrefix));
      // last_prefix starts empty, so the first grouped text gets a separator even at the very top
      // of the menu.
      if (prefix != last_prefix) {
        separator = true;
        last_prefix = prefix;
      }
    }
    lines.push_back({separator, text, preset});
  }
  return lines;
}

T_ImpSpfGuiTabItem_EditGui::T_ImpSpfGuiTabItem_EditGui(IDC_Unknown* item)
    : item_(item), texts_(ContextOf(LanguageContext::kTabItemEditGui)) {
  // Paired with the release that ends the destructor.
  item_->AddRef();
}

bool T_ImpSpfGuiTabItem_EditGui::SetUp() {
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItem> page = kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiTabItem>(item_);
  char title[kTextSize] = {};
  // Checked before any control is touched: an item without a readable title is refused with
  // nothing set up.
  if (!page || !page->GetTitle(title, sizeof(title))) return false;
  SetLabel(title_label_, EditorText(texts_, 0), false);
  page_title_.SetFont(intui_gui::FontPlain());
  page_title_.Limits().pref_width_chars = kTitleFieldWidth;
  SetUpEditorButton(preview_, EditorText(texts_, 2).c_str(), kPreview, &OnButton, this);
  SetLabel(list_label_, EditorText(texts_, 5), true);
  SetUpEditorList(gadget_list_, 34, 8, 0, &OnListNotify, this);
  SetUpEditorButton(add_, EditorText(texts_, 3).c_str(), kAdd, &OnButton, this);
  SetUpEditorButton(remove_, EditorText(texts_, 4).c_str(), kRemove, &OnButton, this);
  SetUpEditorButton(up_, EditorText(texts_, 9).c_str(), kMoveUp, &OnButton, this);
  SetUpEditorButton(down_, EditorText(texts_, 10).c_str(), kMoveDown, &OnButton, this);
  SetLabel(settings_label_, EditorText(texts_, 6), true);
  SetLabel(gadget_title_label_, EditorText(texts_, 1), false);
  gadget_title_.SetFont(intui_gui::FontPlain());
  gadget_title_.Limits().pref_width_chars = kTitleFieldWidth;
  // The editor's address travels as an integer that OnGadgetTitle casts back, so the object has to
  // stay where it is while its controls are in use.
  gadget_title_.SetNotifyCallback({&OnGadgetTitle, reinterpret_cast<uint64_t>(this)});

  Arrange(title_row_, false, {&title_label_, &page_title_, &preview_});
  ArrangeListWithButtons(list_group_, button_row_, gadget_list_, {&add_, &remove_, &up_, &down_});
  Arrange(gadget_title_row_, false, {&gadget_title_label_, &gadget_title_});
  // The outermost group, the one GetGuiInterface returns. area_ is still empty here;
  // ShowSelectedGadget puts the gadget's own editor into it.
  Arrange(grid_, true, {&title_row_, &list_label_, &list_group_, &settings_label_, &gadget_title_row_, &area_});

  // The page title field has no change callback, so neither this nor typing in it writes to the
  // item; its text gets there through Finish.
  page_title_.SetText(title, kCodePageUtf8);
  FillList(false);
  UpdateControls();
  ShowSelectedGadget();
  return true;
}

T_ImpSpfGuiTabItem_EditGui::~T_ImpSpfGuiTabItem_EditGui() {
  // The embedded editor has to leave area_ before it is disposed of, or the group would still list
  // a widget that is gone.
  DetachChildren(area_);
  DisposeWidget(embedded_.Take());
  // These groups arrange members of this object, which are destroyed by themselves after this
  // body, so each group gives up its children first, starting with the outermost.
  for (intui_gui::IDC_Group* group : {&grid_, &gadget_title_row_, &list_group_, &button_row_, &title_row_})
    DetachChildren(*group);
  current_.Reset();
  kcom::ReleaseThrough(item_);
}

void T_ImpSpfGuiTabItem_EditGui::Finish() {
  seh_ns::CalledOperation([this] {
    IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItem> page = kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiTabItem>(item_);
    if (page) page->SetTitle(FieldTextUtf8(page_title_).c_str());
  });
}

intui_gui::IDC_NativeDrawButton& T_ImpSpfGuiTabItem_EditGui::Button(Command command) {
  switch (command) {
    case kAdd:
      return add_;
    case kRemove:
      return remove_;
    case kPreview:
      return preview_;
    case kMoveUp:
      return up_;
    case kMoveDown:
      break;
  }
  // kMoveDown arrives here by its break, and so would a value outside the enumeration.
  return down_;
}

// An empty result means no page or no list. A list that is returned may still have no container
// behind it, and its operations then fail, so callers go by the results of those too.
IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiGadgetList> T_ImpSpfGuiTabItem_EditGui::Gadgets() {
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItem> page = kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiTabItem>(item_);
  if (!page) return IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiGadgetList>();
  Ref list = Out([&](IDC_Unknown** out) { page->GetGadgetList(out); });
  return kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiGadgetList>(list.Get());
}

void T_ImpSpfGuiTabItem_EditGui::FillList(bool select_last) {
  std::vector<std::string> titles;
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiGadgetList> list = Gadgets();
  const int32_t count = list ? list->Count() : 0;
  const std::string untitled = EditorText(texts_, 7);
  for (int32_t i = 0; i < count; ++i) {
    Ref gadget = Out([&](IDC_Unknown** out) { list->Get(static_cast<uint32_t>(i), out); });
    const std::string title = TitleOf(gadget.Get());
    // A gadget without a title still gets a row. Skipping it would shift the rows below and make a
    // selected position point at the wrong gadget.
    titles.push_back(title.empty() ? untitled : title);
  }
  RefillList(gadget_list_, titles, select_last);
}

void T_ImpSpfGuiTabItem_EditGui::UpdateControls() {
  // The add button is not passed on, so it stays usable when the list is empty or nothing is
  // selected.
  PermitListButtons(gadget_list_, remove_, preview_, up_, down_);
  const bool selected = SelectedPosition(gadget_list_) >= 0;
  PermitEnable(gadget_title_row_, selected);
  PermitEnable(area_, selected);
}

void T_ImpSpfGuiTabItem_EditGui::ShowSelectedGadget() {
  const int32_t position = SelectedPosition(gadget_list_);
  Ref gadget;
  if (position >= 0) {
    IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiGadgetList> list = Gadgets();
    if (list) gadget = Out([&](IDC_Unknown** out) { list->Get(static_cast<uint32_t>(position), out); });
  }
  if (embedded_) {
    // Taken out of the layout before disposal, as in the destructor; Take then leaves the holder
    // empty for the next editor.
    if (intui_gui::IDC_GuiInterface* part = LayoutPartOf(embedded_.Get())) area_.RemoveChild(part);
    DisposeWidget(embedded_.Take());
  }
  // OnGadgetTitle writes the field's text to current_, so the new gadget must be in place before
  // the field is given its title below.
  current_ = std::move(gadget);
  if (current_) {
    embedded_ = ModelGui(current_.Get(), kcom_ns::GUID_ModelSettings.guid);
    if (intui_gui::IDC_GuiInterface* editor = LayoutPartOf(embedded_.Get())) area_.AddChild(editor);
  }
  // The temporary string from TitleOf lives until the end of this statement, so the pointer stays
  // valid throughout SetText.
  gadget_title_.SetText(current_ ? TitleOf(current_.Get()).c_str() : "", kCodePageUtf8);
}

void T_ImpSpfGuiTabItem_EditGui::RunCommand(int32_t command) {
  // Lasts until the command returns, and so also spans the popup menu and the preview dialog,
  // which return only when the user is done with them.
  const T_CommandHold hold(this);
  switch (command) {
    case kAdd: {
      const int32_t preset = ChoosePreset();
      if (preset >= 0) AddPreset(preset);
      return;
    }
    case kRemove: {
      IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiGadgetList> list = Gadgets();
      const int32_t position = SelectedPosition(gadget_list_);
      if (!list || position < 0) return;
      // current_ still refers to the removed gadget after this, until ShowSelectedGadget has
      // disposed of its editor and moved on to the new selection.
      list->Remove(static_cast<uint32_t>(position));
      FillList(false);
      UpdateControls();
      ShowSelectedGadget();
      return;
    }
    case kPreview:
      PreviewInDialog(item_, EditorText(texts_, 8), EditorText(texts_, 2));
      return;
    case kMoveUp:
      Move(-1);
      return;
    case kMoveDown:
      Move(1);
      return;
    default:
      return;
  }
}

void T_ImpSpfGuiTabItem_EditGui::Move(int32_t by) {
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiGadgetList> list = Gadgets();
  const int32_t position = SelectedPosition(gadget_list_);
  // The lower bound is checked here because -1 would turn into a huge unsigned index. The upper
  // one is left to the list: moving entry 2 of three down asks for position 3, and a refusal ends
  // the command.
  if (!list || position < 0 || position + by < 0) return;
  if (!list->Move(static_cast<uint32_t>(position), static_cast<uint32_t>(position + by))) return;
  FillList(false);
  // The refill knows nothing of the move, so the selection is set by hand to follow the gadget:
  // from 0 with by = 1 it goes to 1.
  SelectPosition(gadget_list_, position + by);
  UpdateControls();
  ShowSelectedGadget();
}

void T_ImpSpfGuiTabItem_EditGui::AddPreset(int32_t preset) {
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItem> page = kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiTabItem>(item_);
  if (!page) return;
  Ref presets_object = Out([&](IDC_Unknown** out) { page->GetAvailGadgetList(out); });
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiAvailGadgetList> presets =
      kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiAvailGadgetList>(presets_object.Get());
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiGadgetList> list = Gadgets();
  if (!presets || !list) return;
  Ref gadget = Out([&](IDC_Unknown** out) { list->New(out, preset); });
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiGadget> titled =
      kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiGadget>(gadget.Get());
  if (titled) {
    char name[kTextSize] = {};
    const char* title = presets->GetName(preset, name, sizeof(name)) ? name : kUnknownPresetTitle;
    titled->SetTitle(title);
    // A page without a title yet takes its first gadget's.
    if (*page_title_.GetText() == 0) page_title_.SetText(title, kCodePageUtf8);
  }
  // Refilled even when New gave no gadget, so the box shows what the list really holds.
  FillList(true);
  UpdateControls();
  ShowSelectedGadget();
}

int32_t T_ImpSpfGuiTabItem_EditGui::ChoosePreset() {
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItem> page = kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiTabItem>(item_);
  if (!page) return -1;
  Ref presets_object = Out([&](IDC_Unknown** out) { page->GetAvailGadgetList(out); });
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiAvailGadgetList> presets =
      kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiAvailGadgetList>(presets_object.Get());
  // Stays -1 when the menu closes without a choice, and RunCommand then adds nothing.
  int32_t chosen = -1;
  intui_gui::IDC_SubMenu root;  // frees its lines
  for (const PresetMenuLine& line : PresetMenuLines(presets.Get())) {
    if (line.separator_before) {
      auto* separator = new intui_gui::IDC_NativeMenu;
      separator->SetFlags(intui_gui::kMenuSeparator);
      root.AddChild(separator);
    }
    auto* entry = new intui_gui::IDC_NativeMenuItem;
    entry->SetText(line.text.c_str(), kCodePageUtf8);
    // The preset number doubles as the command id and comes back to OnPresetChosen as the record's
    // value.
    entry->SetCommandId(line.preset, 0);
    // The address of a local is good enough here, since ShowPopupMenu returns only after the menu
    // is closed.
    entry->SetCallback({&OnPresetChosen, reinterpret_cast<uint64_t>(&chosen)});
    root.AddChild(entry);
  }
  intui_gui::ShowPopupMenu(&add_, nullptr, &root);
  return chosen;
}

bool T_ImpSpfGuiTabItem_EditGui::OnPresetChosen(uint64_t chosen, intui_gui::IDC_MenuNotify* record) {
  if (record->kind == intui_gui::kMenuSelected) *reinterpret_cast<int32_t*>(chosen) = static_cast<int32_t>(record->value);
  return true;
}

bool T_ImpSpfGuiTabItem_EditGui::OnListNotify(uint64_t self, intui_gui::IDC_EntryEvent* event) {
  auto* editor = reinterpret_cast<T_ImpSpfGuiTabItem_EditGui*>(self);
  if (event->kind != 0) return false;
  // The titles have not changed, only the selection, so the list is not refilled.
  editor->UpdateControls();
  editor->ShowSelectedGadget();
  return true;
}

bool T_ImpSpfGuiTabItem_EditGui::OnButton(uint64_t self, intui_gui::IDC_ControlNotify* record) {
  // The id is the Command that SetUp gave to the button.
  reinterpret_cast<T_ImpSpfGuiTabItem_EditGui*>(self)->RunCommand(static_cast<int32_t>(record->id));
  return true;
}

bool T_ImpSpfGuiTabItem_EditGui::OnGadgetTitle(uint64_t self, intui_gui::IDC_ControlNotify*) {
  auto* editor = reinterpret_cast<T_ImpSpfGuiTabItem_EditGui*>(self);
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiGadget> titled =
      kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiGadget>(editor->current_.Get());
  // With no gadget selected there is nothing to rename.
  if (!titled) return false;
  titled->SetTitle(FieldTextUtf8(editor->gadget_title_).c_str());
  // Only the row's text needs renewing. ShowSelectedGadget would also rebuild the embedded editor
  // and reset the field the user is typing in.
  editor->FillList(false);
  return true;
}

int32_t AnswerTabItemEditor(IDC_Unknown* item, IDC_Unknown** out) { return T_ImpSpfGuiTabItem_EditGui::Answer(item, out); }

}  // namespace spfgui_ns
