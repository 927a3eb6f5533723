/*
 * Lets the user pick which parameters a gadget shows and at which level, and stores each change at
 * once in the gadget's "settings" node. SetUp opens that node, reads the stored choice into
 * `shown_` and `group_`, and fills two lists from them. A double click in either list changes
 * `shown_`, writes it back as text and fills both lists again, so the lists are only views of that
 * array. The level control bypasses the array and stores its value directly.
 */
#include "gadget_editor.h"

#include <algorithm>
#include <cstring>

#include "gui/font.h"
#include "kcom/tree_interfaces.h"
#include "language_text.h"
#include "vocabulary.h"

namespace spfgui_ns {
namespace {

constexpr int kStoredSize = 256;
constexpr int32_t kCaptionSizeFlags = 0x100;
constexpr int32_t kCodePageUtf8 = 2;

// Parameter ids start at 1, so 0 and negative ids are rejected as well as those above the count.
// Ids from events and from the group table pass through this before they are used.
bool IsParameter(int id) { return id >= 1 && id <= kParameterCount; }

void SetUpList(intui_gui::IDC_ListBox &list,
               bool (*notify)(uint64_t, intui_gui::IDC_EntryEvent *),
               void *self) {
  list.SetFont(intui_gui::FontPlain());
  list.Limits().pref_width_chars = 12;
  list.Limits().pref_height_lines = 12;
  list.SetLimitFlags(intui_gui::kLimitMaxWidthUnbounded | intui_gui::kLimitMaxHeightUnbounded);
  // Double clicks are what moves a parameter from one list to the other, so the lists have to
  // report them.
  list.SetListFlags(intui_gui::kListReportDoubleClick);
  list.SetNotifyCallback({notify, reinterpret_cast<uint64_t>(self)});
}

void Fill(intui_gui::IDC_ListBox &list, const int *ids, int32_t count) {
  list.ClearEntries(list.GetHwnd());
  for (int32_t i = 0; i < count; ++i) {
    char label[kStoredSize] = {};
    ParameterLabel(ids[i], label, sizeof(label));
    // The entry carries the parameter's id, not its position, so an event's id names the parameter
    // directly, whatever the order of the list.
    list.AddEntry(label, {ids[i], 0});
  }
}

} // namespace

T_GadgetEditor::T_GadgetEditor(interface_kcom_ns::IDC_Unknown *gadget)
    : gadget_(gadget) {
  // This count keeps the gadget alive for as long as the editor; the destructor gives it back.
  gadget_->AddRef();
}

bool T_GadgetEditor::SetUp() {
  IDC_AutoSPtr<veltra_ns::T_AllocIterator> storage =
      kcom::QueryAs<veltra_ns::T_AllocIterator>(gadget_);
  veltra_ns::T_AllocIterator* const stored = storage.Get();
  // The gadget's own code runs here: a call that raised counts as no iterator, so both cases end
  // in the refusal below, before any control is added.
  node_.reset(stored != nullptr ? seh_ns::TryOutside([&] { return stored->AllocIterator(); }).value_or(nullptr)
                                : nullptr);
  if (!node_)
    return false;
  settings_.reset(Veltra_AllocIterator_tps(node_.get(), nullptr, "settings"));

  Phrasel_Context texts = ContextOf(LanguageContext::kGadgetEditGui);
  // Language texts come in UTF-8.
  level_label_.SetText(FetchLanguageText(texts, 0, "*unknown*"), kCodePageUtf8);
  shown_label_.SetText(FetchLanguageText(texts, 1, "*unknown*"), kCodePageUtf8);
  available_label_.SetText(FetchLanguageText(texts, 2, "*unknown*"), kCodePageUtf8);
  // The callback writes through `settings_`, which is why that node is opened further up, before
  // any notification can arrive.
  level_.SetNotifyCallback({&OnLevelNotify, reinterpret_cast<uint64_t>(this)});
  SetUpList(available_, &OnAvailableNotify, this);
  SetUpList(shown_list_, &OnShownNotify, this);

  level_row_.Layout().vertical = false;
  level_row_.Layout().spacing = 8;
  level_row_.AddChild(&level_label_);
  level_row_.AddChild(&level_);
  caption_row_.Layout().vertical = false;
  caption_row_.Layout().spacing = 16;
  caption_row_.Layout().uniform = true;
  caption_row_.GroupState().size_flags = kCaptionSizeFlags;
  caption_row_.AddChild(&available_label_);
  caption_row_.AddChild(&shown_label_);
  list_row_.Layout().vertical = false;
  list_row_.Layout().spacing = 16;
  list_row_.AddChild(&available_);
  list_row_.AddChild(&shown_list_);
  // The rows and controls are members of the editor, added by address, so the destructor has to
  // take them out again.
  grid_.AddChild(&level_row_);
  grid_.AddChild(&caption_row_);
  grid_.AddChild(&list_row_);

  level_.ShowLevel(settings_.get());
  // ReadChoice has to come first, since FillLists works only from the `shown_` and `group_` it
  // sets.
  ReadChoice();
  FillLists();
  return true;
}

// Takes the controls apart in the reverse order of SetUp, while all of them still exist; the
// members themselves are destroyed only after this body.
T_GadgetEditor::~T_GadgetEditor() {
  grid_.RemoveChild(&list_row_);
  grid_.RemoveChild(&caption_row_);
  grid_.RemoveChild(&level_row_);
  list_row_.RemoveChild(&shown_list_);
  list_row_.RemoveChild(&available_);
  caption_row_.RemoveChild(&shown_label_);
  caption_row_.RemoveChild(&available_label_);
  level_row_.RemoveChild(&level_);
  level_row_.RemoveChild(&level_label_);
  // The settings iterator was opened from the node, and the node came from the gadget, so they are
  // given up in that order, the gadget last.
  settings_.reset();
  node_.reset();
  kcom::ReleaseThrough(gadget_);
}

void T_GadgetEditor::ReadChoice() {
  // Both values are reset first, so a failed read leaves an empty choice and no group.
  shown_count_ = 0;
  group_ = -1;
  char text[kStoredSize] = {};
  if (Veltra_ReadString_tpssi(settings_.get(), nullptr, "attr", text,
                              sizeof(text)) == 1) {
    char *rest = text;
    // Splits the local copy in place by turning each comma into a closing zero. Of three names
    // whose middle one is unknown, the first and third ids are kept, in that order; names beyond
    // kMaxShown are not read.
    while (rest != nullptr && shown_count_ < kMaxShown) {
      char *comma = strchr(rest, ',');
      if (comma != nullptr)
        *comma = 0;
      const int id = ParameterIdByName(rest);
      if (id > 0)
        shown_[shown_count_++] = id;
      rest = comma != nullptr ? comma + 1 : nullptr;
    }
  }
  char group[kStoredSize] = {};
  if (Veltra_ReadString_tpssi(settings_.get(), nullptr, "gadget", group,
                              sizeof(group)) == 1)
    group_ = GroupIndexByName(group);
}

void T_GadgetEditor::FillLists() {
  int shown[kMaxShown];
  int32_t shown_count = 0;
  // Ids outside the known range are left out of the list only; they stay in `shown_`.
  for (int32_t i = 0; i < shown_count_; ++i)
    if (IsParameter(shown_[i]))
      shown[shown_count++] = shown_[i];
  Fill(shown_list_, shown, shown_count);

  int available[kParameterCount];
  int32_t available_count = 0;
  int member_count = 0;
  const int *members = GroupMembers(group_, &member_count);
  for (int i = 0; i < member_count; ++i) {
    // The first id outside the range ends the group's members.
    if (!IsParameter(members[i]))
      break;
    // A parameter stands in one list at a time: with members 3, 5 and 8 and 5 already shown, 3 and
    // 8 are offered.
    if (std::find(shown_, shown_ + shown_count_, members[i]) ==
        shown_ + shown_count_)
      available[available_count++] = members[i];
  }
  Fill(available_, available, available_count);
}

void T_GadgetEditor::WriteShown() {
  char text[kStoredSize] = {};
  for (int32_t i = 0; i < shown_count_; ++i) {
    const char *name = ParameterName(shown_[i]);
    if (name == nullptr)
      continue;
    const size_t used = strlen(text);
    if (i > 0 && used < kStoredSize - 1)
      text[used] = ',';
    const size_t start = strlen(text);
    // The copy is told only the room that is left: after 10 characters the comma takes one more,
    // so the name starts at 11 and has 245 of the 256 bytes, closing zero included.
    CopyCut(name, text + start, static_cast<int32_t>(kStoredSize - start));
  }
  Veltra_SetCString_tpss(settings_.get(), nullptr, "attr", text);
}

// Closes the gap in place and keeps the order: dropping 7 from 4, 7, 9 leaves 4, 9. An id that is
// not there changes nothing.
void T_GadgetEditor::Drop(int id) {
  int32_t kept = 0;
  for (int32_t i = 0; i < shown_count_; ++i)
    if (shown_[i] != id)
      shown_[kept++] = shown_[i];
  shown_count_ = kept;
}

void T_GadgetEditor::Append(int id) {
  // Dropping the id first prevents duplicates and moves a parameter already shown to the end:
  // appending 4 to 4, 7, 9 gives 7, 9, 4.
  Drop(id);
  // A full list takes no more: the stored text has room for no more names.
  if (shown_count_ < kMaxShown)
    shown_[shown_count_++] = id;
}

// Common path of both lists, which differ only in `change`. An event of another kind or with an id
// outside the range changes nothing and answers false.
bool T_GadgetEditor::ApplyDoubleClick(uint64_t self,
                                      intui_gui::IDC_EntryEvent *event,
                                      void (T_GadgetEditor::*change)(int)) {
  auto *editor = reinterpret_cast<T_GadgetEditor *>(self);
  if (event->kind != 3 || !IsParameter(static_cast<int>(event->id)))
    return false;
  (editor->*change)(static_cast<int>(event->id));
  editor->WriteShown();
  // This clears the very list whose event is being handled, so the event's id is used before it
  // and not after.
  editor->FillLists();
  return true;
}

bool T_GadgetEditor::OnAvailableNotify(uint64_t self,
                                       intui_gui::IDC_EntryEvent *event) {
  return ApplyDoubleClick(self, event, &T_GadgetEditor::Append);
}

bool T_GadgetEditor::OnShownNotify(uint64_t self,
                                   intui_gui::IDC_EntryEvent *event) {
  // A dropped parameter turns up among the available ones again only if it belongs to the gadget's
  // group.
  return ApplyDoubleClick(self, event, &T_GadgetEditor::Drop);
}

bool T_GadgetEditor::OnLevelNotify(uint64_t self, intui_gui::IDC_EntryEvent *) {
  auto *editor = reinterpret_cast<T_GadgetEditor *>(self);
  editor->level_.StoreLevel(editor->settings_.get());
  // The combo box itself takes no further action.
  return false;
}

int32_t AnswerGadgetEditor(interface_kcom_ns::IDC_Unknown *gadget,
                           interface_kcom_ns::IDC_Unknown **out) {
  // Making the editor only binds it to the gadget. The storage is opened when the host asks for
  // the GUI, so a gadget without a node still gets an editor here.
  return T_GadgetEditor::Answer(gadget, out);
}

} // namespace spfgui_ns
