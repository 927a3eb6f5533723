/*
 * Two run-time GUI gadgets that hold other gadgets: a tab control showing one page at a time and a
 * group showing its children together. Adding a gadget takes it out of the caller's holder and
 * puts its layout part into the control; removal takes the layout part out before the gadget is
 * disposed. In the tab gadget, a click, a direct selection and a loaded state all lead to the same
 * page switch, which keeps the index of the shown page. Work done for an outside caller mostly
 * runs inside a frame that turns a failure into the operation's failure answer.
 */
#include "run_time_panel.h"


#include "base/export_boundary.h"
#include "base/outside_call.h"
#include "gui/font.h"
#include "rzlibbase/settings.h"

namespace spfgui_ns {
namespace {

using intui_gui::IDC_GadgetValue;
using intui_gui::IDC_GuiInterface;

// The tab control's style flags for the gadget's option flags.
int32_t TabFlags(int32_t options) {
  // The option bits are independent and add up: options 5 (1 and 4) give bottom tabs with flat
  // buttons, on top of the two flags set below for every tab gadget.
  static constexpr struct {
    int32_t option;
    int32_t tab;
  } kMap[] = {{1, intui_gui::kTabBottom},
              {2, intui_gui::kTabRight},
              {4, intui_gui::kTabFlatButtons},
              {8, intui_gui::kTabVertical},
              {16, intui_gui::kTabButtons}};
  int32_t flags = intui_gui::kTabHotTrack | intui_gui::kTabFocusNever;
  for (const auto& row : kMap)
    if (options & row.option) flags |= row.tab;
  return flags;
}

// The size flags of the options that both gadgets share; 0 for others.
int32_t SizeFlagsOf(int32_t option) {
  // The 0 for other options lets SetTextEx skip the control, while SetOptionRecord can add it in
  // without changing anything.
  switch (option) {
    case kOptionMaxWidth:
      return intui_gui::kSizeMaxWidthUnbounded;
    case kOptionMaxHeight:
      return intui_gui::kSizeMaxHeightUnbounded;
    case kOptionMaxSize:
      return intui_gui::kSizeMaxWidthUnbounded | intui_gui::kSizeMaxHeightUnbounded;
    default:
      return 0;
  }
}

// The value record of a selection; its pairs are its own first two words.
IDC_GadgetValue SelectionValue(int32_t index) {
  // The pointer to the pairs is not filled in here, because it must hold the address of the record
  // in its final place; SelectAndMark sets it.
  IDC_GadgetValue value{};
  value.id = index;
  value.state = 1;
  return value;
}

}  // namespace

// Every call on a page or child goes through the border's guard: it may be
// the GUI-object library's widget. A call that raised counts as done, so
// that the rest of the pages still get theirs.
intui_gui::IDC_GuiInterface* LayoutPartOf(main_ns::T_Gui* widget) {
  if (widget == nullptr) return nullptr;
  // A raised call gives the same null as a gadget that has no layout part, so callers need only
  // one test.
  return seh_ns::TryOutside([&] { return widget->GetGuiInterface(); }).value_or(nullptr);
}

void DisposeWidget(main_ns::T_Gui* widget) {
  if (widget != nullptr) seh_ns::TryOutside([&] { widget->Dispose(); });
}

// The base is needed until the very end, since the destructor still saves the state through it.
T_TabGadget::T_TabGadget(main_ns::T_Base* base, int32_t flags) : base_(base) {
  tabs_.SetFont(intui_gui::FontPlain());
  tabs_.SetStyleFlags(TabFlags(flags));
  tabs_.Layout().border_left = 2;
  tabs_.Layout().border_top = 2;
  tabs_.Layout().border_right = 2;
  tabs_.Layout().border_bottom = 2;
  // The control keeps this object's address as a plain number and OnTabNotify casts it back, so
  // the gadget must stay at one address while the control can notify.
  tabs_.SetNotifyCallback({&T_TabGadget::OnTabNotify, reinterpret_cast<uint64_t>(this)});
}

// Without a Dispose beforehand the pages are still here, so both steps do real work. After Dispose
// the second step finds no current page and a count of 0.
T_TabGadget::~T_TabGadget() {
  SaveState();
  ReleasePages();
}

// Leaves current_ as it was, so the caller must set it afterwards; ReleasePages and ShowPage both
// do.
void T_TabGadget::HideCurrent() {
  if (current_ < 0) return;
  if (intui_gui::IDC_GuiInterface* part = LayoutPartOf(pages_[current_].gadget)) tabs_.RemoveChild(part);
}

void T_TabGadget::ReleasePages() {
  // The shown page's layout part must leave the control while its gadget still exists.
  HideCurrent();
  current_ = -1;
  for (int32_t i = page_count_ - 1; i >= 0; --i) {
    // A page added with bit 0 of the flags set is only forgotten here, and its end is left to
    // others.
    if (pages_[i].owned) DisposeWidget(pages_[i].gadget);
    pages_[i] = PageEntry{};
  }
  page_count_ = 0;
}

// The state is saved while the pages still live; the destructor then finds
// no pages and writes only the remembered page.
void T_TabGadget::Dispose() {
  seh_ns::CalledOperation([this] {
    SaveState();
    ReleasePages();
    delete this;
  });
}

HWND T_TabGadget::GetHwnd() {
  return seh_ns::CalledOperation(static_cast<HWND>(nullptr), [&]() -> HWND { return tabs_.GetHwnd(); });
}

bool T_TabGadget::AddChild(main_ns::T_GuiHolder child, int32_t flags) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    IDC_GuiInterface* part = LayoutPartOf(child.Get());
    // A caller built by the other compiler leaves ending the holder to us, so
    // a refused gadget is disposed here. A gadget without a layout part is
    // taken as done; the table has room for sixteen pages, and a further one
    // is refused.
    if (part == nullptr) {
      DisposeWidget(child.Take());
      return true;
    }
    if (page_count_ >= kMaxPages) {
      DisposeWidget(child.Take());
      return false;
    }
    const int32_t index = page_count_;
    // Flags 0 make the page ours to dispose, flags 1 do not. The holder gives the gadget up in
    // both cases.
    pages_[index] = PageEntry{child.Take(), (flags & 1) == 0};
    ++page_count_;
    // Only the first page goes into the control at once; later ones get a tab header and wait for
    // ShowPage.
    if (current_ < 0) {
      tabs_.AddChild(part);
      current_ = index;
    }
    // The tab's id is the page's index, and OnTabNotify uses it as such. This holds because pages
    // are only appended and leave all together.
    tabs_.AddTab(intui_gui::IDC_ValuePair{index, 0});
    return true;
  });
}

bool T_TabGadget::SetTextEx(const char* text, int32_t index, int32_t code_page) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // With a null text the index is an option number, not a tab. Size flags are only added, never
    // taken back.
    if (text == nullptr) {
      if (const int32_t size_flags = SizeFlagsOf(index)) tabs_.SetSizeFlags(tabs_.GroupState().size_flags | size_flags);
      return true;
    }
    // A negative index means the page added last: with three pages, -1 becomes 2. With no pages it
    // stays -1, and the next test leaves without touching the control.
    if (index < 0) index = page_count_ - 1;
    if (index < 0 || index >= page_count_) return true;
    intui_gui::IDC_EntryDesc desc;
    desc.text = text;
    desc.code_page = code_page;
    const intui_gui::IDC_EntryPos position{index, -1};
    tabs_.SetEntry(&position, &desc);
    return true;
  });
}

bool T_TabGadget::SetImage(void* image, int32_t index) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (index < 0) index = page_count_ - 1;
    if (image == nullptr || index < 0 || index >= page_count_) return true;
    const intui_gui::IDC_EntryPos position{index, -1};
    tabs_.SetTabImage(&position, static_cast<intui_gui::IDC_ImageRef*>(image));
    return true;
  });
}

void T_TabGadget::ShowPage(int32_t index) {
  if (page_count_ == 0) return;
  // Here a negative index means the first page, unlike in SetTextEx. With three pages, -1 shows
  // page 0 and 7 shows page 2.
  if (index < 0) index = 0;
  if (index > page_count_ - 1) index = page_count_ - 1;
  if (index == current_) return;
  // Must run before current_ changes, as it finds the page to remove through current_.
  HideCurrent();
  if (intui_gui::IDC_GuiInterface* part = LayoutPartOf(pages_[index].gadget)) tabs_.AddChild(part);
  current_ = index;
  tabs_.RequestLayout(false);
}

// The header shows the page that is shown, also when the wanted index was
// clamped.
void T_TabGadget::SelectAndMark(int32_t index) {
  ShowPage(index);
  if (current_ < 0) return;
  IDC_GadgetValue value = SelectionValue(current_);
  // The record points to itself as its own single pair. It is a local, so the pointer is good only
  // until this method returns.
  value.reserved0 = reinterpret_cast<int64_t>(&value);
  value.reserved1 = 1;
  tabs_.SetValue(&value);
}

void T_TabGadget::Select(int32_t index) {
  seh_ns::CalledOperation([&] { SelectAndMark(index); });
}

bool T_TabGadget::OnTabNotify(uint64_t self, intui_gui::IDC_EntryEvent*) {
  auto* gadget = reinterpret_cast<T_TabGadget*>(self);
  // The selection is read from the control, not from the event. ShowPage returns early if that
  // page is already shown.
  const IDC_GadgetValue* value = gadget->tabs_.GetValue();
  if (value != nullptr) gadget->ShowPage(static_cast<int32_t>(value->id));
  return true;
}

void T_TabGadget::SetStateName(const char* name) {
  seh_ns::CalledOperation([&] { state_name_ = name != nullptr ? name : ""; });
}

// The application base's section for the tabs' state, through the border's
// guard: none when the store raised.
IDC_AutoSPtr<main_ns::T_SettingsSection> T_TabGadget::TabStateSection() const {
  // The outer optional is empty when the call raised, the inner pointer when no section was given.
  // Callers see an empty pointer for both.
  std::optional<IDC_AutoSPtr<main_ns::T_SettingsSection>> section =
      seh_ns::TryOutside([&] { return main_ns::OpenSettingsSection(base_, kTabStateSection); });
  return section ? std::move(*section) : IDC_AutoSPtr<main_ns::T_SettingsSection>();
}

bool T_TabGadget::LoadState() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // Without a state name the selection is left alone, but the pages still load their own state.
    if (!state_name_.empty()) {
      if (IDC_AutoSPtr<main_ns::T_SettingsSection> section = TabStateSection()) {
        main_ns::T_SettingsSection* store = section.Get();
        const char* key = state_name_.c_str();
        // A missing or unreadable entry selects page 0. A stored 5 with only three pages left is
        // clamped to page 2, and the header follows.
        SelectAndMark(seh_ns::TryOutside([&] { return store->ReadInt(key, 0); }).value_or(0));
      }
    }
    EveryPage([](main_ns::T_Gui* page) { seh_ns::TryOutside([&] { return page->LoadState(); }); });
    return true;
  });
}

bool T_TabGadget::SaveState() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // The pages come before the name test, so they save even when this gadget has no name of its
    // own.
    EveryPage([](main_ns::T_Gui* page) { seh_ns::TryOutside([&] { return page->SaveState(); }); });
    if (state_name_.empty()) return true;
    const IDC_GadgetValue* value = tabs_.GetValue();
    if (value == nullptr) return true;
    if (IDC_AutoSPtr<main_ns::T_SettingsSection> section = TabStateSection()) {
      main_ns::T_SettingsSection* store = section.Get();
      const char* key = state_name_.c_str();
      seh_ns::TryOutside([&] { return store->WriteInt(key, static_cast<int32_t>(value->id)); });
    }
    return true;
  });
}

void T_TabGadget::NotifyTree1(int32_t value, bool flag) {
  seh_ns::CalledOperation([&] {
    EveryPage([&](main_ns::T_Gui* page) { seh_ns::TryOutside([&] { page->NotifyTree1(value, flag); }); });
  });
}
void T_TabGadget::NotifyTree2() {
  seh_ns::CalledOperation([&] {
    EveryPage([](main_ns::T_Gui* page) { seh_ns::TryOutside([&] { page->NotifyTree2(); }); });
  });
}
void T_TabGadget::NotifyTree3() {
  seh_ns::CalledOperation([&] {
    EveryPage([](main_ns::T_Gui* page) { seh_ns::TryOutside([&] { page->NotifyTree3(); }); });
  });
}

void T_TabGadget::SetEnabled(bool enabled) {
  // Only a change reaches the control; the pages themselves are not told.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  tabs_.Enable(enabled);
}

T_GroupContainer::T_GroupContainer() {
  children_.Init();
  group_.Layout().spacing = 12;
  group_.Layout().uniform = true;
}

T_GroupContainer::~T_GroupContainer() { RemoveAll(); }

void T_GroupContainer::Dispose() {
  seh_ns::CalledOperation([this] {
    RemoveAll();
    delete this;
  });
}

bool T_GroupContainer::AddChild(main_ns::T_GuiHolder child, int32_t) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    IDC_GuiInterface* part = LayoutPartOf(child.Get());
    // The node is made before the gadget leaves the holder, so a missing layout part and a missing
    // node end in the same refusal. The tab gadget, by contrast, answers true for a missing layout
    // part.
    auto* node = part != nullptr ? new ChildNode : nullptr;  // null when the pool is exhausted
    if (node == nullptr) {
      // Refused: ended here, whoever built the caller.
      DisposeWidget(child.Take());
      return false;
    }
    node->gadget = child.Take();
    children_.AddTail(node);
    group_.AddChild(part);
    return true;
  });
}

void T_GroupContainer::RemoveAll() {
  seh_ns::CalledOperation([&] {
    // Each node is unlinked before its gadget is touched, so the loop cannot meet it twice and an
    // empty list ends it. A second run, from the destructor after Dispose, does nothing.
    while (T_ListNode* node = children_.RemHead()) {
      auto* child = static_cast<ChildNode*>(node);
      if (IDC_GuiInterface* part = LayoutPartOf(child->gadget)) group_.RemoveChild(part);
      DisposeWidget(child->gadget);
      delete child;
    }
  });
}

bool T_GroupContainer::SetOptionRecord(const void* record, int32_t option) {
  intui_gui::IDC_GroupState& state = group_.GroupState();
  switch (option) {
    case kOptionMinWidth:
      state.size_flags |= intui_gui::kSizeMinWidthZero;
      break;
    case kOptionMinHeight:
      state.size_flags |= intui_gui::kSizeMinHeightZero;
      break;
    case kOptionAlignment:
      group_.Layout().default_flags |= 0x19;
      break;
    case kOptionMargins:
      if (record != nullptr) {
        // The record must hold four 32-bit numbers in the order left, top, right, bottom: {4, 2,
        // 6, 3} gives a left border of 4 and a bottom border of 3.
        const auto* margins = static_cast<const int32_t*>(record);
        group_.Layout().border_left = margins[0];
        group_.Layout().border_top = margins[1];
        group_.Layout().border_right = margins[2];
        group_.Layout().border_bottom = margins[3];
      }
      break;
    default:
      // An unknown option adds 0 and is still answered with true.
      state.size_flags |= SizeFlagsOf(option);
      break;
  }
  return true;
}

bool T_GroupContainer::LoadState() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // The children's own answers are dropped, so a child that answers false does not change the
    // result.
    EveryChild([](main_ns::T_Gui* child) { seh_ns::TryOutside([&] { return child->LoadState(); }); });
    return true;
  });
}
bool T_GroupContainer::SaveState() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    EveryChild([](main_ns::T_Gui* child) { seh_ns::TryOutside([&] { return child->SaveState(); }); });
    return true;
  });
}
void T_GroupContainer::SetStateName(const char* name) {
  seh_ns::CalledOperation([&] {
    // The name is passed on but not kept, so a child added later does not receive it.
    EveryChild([name](main_ns::T_Gui* child) { seh_ns::TryOutside([&] { child->SetStateName(name); }); });
  });
}
void T_GroupContainer::NotifyTree1(int32_t value, bool flag) {
  seh_ns::CalledOperation([&] {
    EveryChild([&](main_ns::T_Gui* child) { seh_ns::TryOutside([&] { child->NotifyTree1(value, flag); }); });
  });
}
void T_GroupContainer::NotifyTree2() {
  seh_ns::CalledOperation([&] {
    EveryChild([](main_ns::T_Gui* child) { seh_ns::TryOutside([&] { child->NotifyTree2(); }); });
  });
}

void T_GroupContainer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  group_.Enable(enabled);
}

int32_t T_GroupContainer::ChildCount() const {
  int32_t count = 0;
  // Counts by walking the list, so the cost grows with the number of children.
  for (T_ListNode* node = children_.Next(nullptr); node != nullptr; node = children_.Next(node)) ++count;
  return count;
}

T_ObjectHolder<T_TabGadget> NewTabGadget(main_ns::T_Base* base, int32_t flags) {
  return main_ns::MakeGadget<T_TabGadget>(base, flags);
}

T_ObjectHolder<T_GroupContainer> NewGroupContainer() { return main_ns::MakeGadget<T_GroupContainer>(); }

}  // namespace spfgui_ns
