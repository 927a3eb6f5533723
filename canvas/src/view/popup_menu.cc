/*
 * Collects menu entries in linked lists and hands them to a context menu builder, which shows the
 * menu. Showing a popup walks its list in order; each entry describes itself to the builder
 * through AddTo, and then the builder runs. Commands ask the application base for text, check
 * mark, image and enabled state at that moment, through a guard that turns a raised call into a
 * fallback value. Entries are reference counted and delete themselves when the count runs out.
 */
#include "canvas/popup_menu.h"

#include "base/outside_call.h"
#include "canvas/app_base.h"
#include "core/canvas_log.h"
#include "rzlibbase/commands.h"

namespace canvas_ns {
namespace {
using seh_ns::TryOutside;
int32_t g_live_objects = 0;
}  // namespace

T_MenuObject::T_MenuObject() { ++g_live_objects; }
T_MenuObject::~T_MenuObject() { --g_live_objects; }

int32_t T_MenuObject::LiveObjects() { return g_live_objects; }

// The object may be gone when this returns, so a caller must not touch it after giving up its
// reference.
void T_MenuObject::Release() {
  if (--count_ <= 0) delete this;
}

// The plain object only logs and takes no reference to the item; submenus and popups store theirs
// in a list.
void T_MenuObject::Append(T_MenuObject* item) {
  CANVAS_LOG("\aMenu object %p holds no items (item %p)", static_cast<void*>(this), static_cast<void*>(item));
}

// Answers in the same 1 or -1 form as the commands and submenus but keeps nothing.
int32_t T_MenuObject::SetEnabled(bool enabled) { return enabled ? 1 : -1; }

// ---------------------------------------------------------------------------

T_MenuSeparator* T_MenuSeparator::Create() { return new T_MenuSeparator; }

bool T_MenuSeparator::AddTo(IDC_ContextMenuBuilder* builder) {
  // Only marks a separator as pending; unlike a command, it adds no item of its own.
  builder->SetSeparatorPending();
  return true;
}

// ---------------------------------------------------------------------------

T_MenuCommand* T_MenuCommand::Create(int32_t id, bool run) { return new T_MenuCommand(id, run); }

int32_t T_MenuCommand::SetEnabled(bool enabled) {
  // 1 and -1 are forced states; 0 means nobody has set one, and IsEnabled then asks the
  // application.
  state_ = enabled ? 1 : -1;
  return state_;
}

bool T_MenuCommand::AddTo(IDC_ContextMenuBuilder* builder) {
  main_ns::T_Base* base = CurrentApplicationBase();
  // Command, label and image describe the entry being built, so they are set before AddItem closes
  // it.
  builder->SetCommand(this);
  char text[kTextLimit + 1] = {};
  // The application base's answers through the border's guard: a call that
  // raised answers as a command without text, image, check or run.
  if (TryOutside([&] { return main_ns::CommandText(base, id_, kTextKind, text, sizeof(text)); }).value_or(0) > 0)
    builder->SetLabel(text);
  const bool check = id_ >= kFirstCheckId && id_ <= kLastCheckId;
  // Ids outside the inclusive check range skip the question and count as unchecked.
  const bool checked = check && TryOutside([&] { return main_ns::CommandChecked(base, id_); }).value_or(false);
  main_ns::T_Image* image =
      TryOutside([&] {
        // Check ids show a checked or unchecked service image in place of the command's own. If
        // the call raises, SetImage receives null.
        return check ? main_ns::ServiceImage(base, checked ? kImageChecked : kImageUnchecked)
                     : main_ns::CommandImage(base, id_, kImageVariant);
      }).value_or(nullptr);
  builder->SetImage(image);
  return builder->AddItem();
}

bool T_MenuCommand::IsEnabled() {
  // A state forced by SetEnabled wins without asking the application. Otherwise the command must
  // be both enabled and known, and a raised call counts as disabled.
  if (state_ != 0) return state_ > 0;
  main_ns::T_Base* base = CurrentApplicationBase();
  return TryOutside([&] { return main_ns::CommandEnabled(base, id_) && main_ns::CommandKnown(base, id_); })
      .value_or(false);
}

void T_MenuCommand::Execute(int64_t value) {
  // A command created with run false does nothing here. The result of a run is dropped, so the
  // caller learns nothing of a failure.
  if (run_) TryOutside([&] { return main_ns::RunCommand(CurrentApplicationBase(), id_, value); });
}

// ---------------------------------------------------------------------------

bool T_MenuItemList::Append(T_MenuObject* item) {
  if (item == nullptr) return false;
  Node* node = new Node;
  if (node == nullptr) {
    CANVAS_LOG("\aMenu: no memory for a list node (item %p)", static_cast<void*>(item));
    return false;
  }
  node->item = T_ComRef<T_MenuObject>::Retain(item);
  node->next = nullptr;
  node->previous = tail_;
  // In an empty list the tail is null and the new node becomes the head as well; otherwise it is
  // linked behind the old tail, which keeps the order of appending.
  if (tail_ != nullptr) {
    tail_->next = node;
  } else {
    head_ = node;
  }
  tail_ = node;
  return true;
}

void T_MenuItemList::Clear() {
  Node* node = head_;
  // The list is already empty before the first node goes, so code run by an item's release finds
  // no half-deleted chain.
  head_ = tail_ = nullptr;
  while (node != nullptr) {
    // Read before the delete, because the node's memory is gone afterwards.
    Node* next = node->next;
    delete node;
    node = next;
  }
}

void T_MenuItemList::AddAllTo(IDC_ContextMenuBuilder* builder) {
  // The answers of AddTo are ignored, so one entry that fails does not stop those behind it.
  for (Node* node = head_; node != nullptr; node = node->next) node->item->AddTo(builder);
}

// ---------------------------------------------------------------------------

T_Submenu::T_Submenu(const char* title) { title_text_ = title_.Set(title != nullptr ? title : ""); }

T_Submenu* T_Submenu::Create(const char* title) { return new T_Submenu(title); }

void T_Submenu::Append(T_MenuObject* item) { items_.Append(item); }

int32_t T_Submenu::SetEnabled(bool enabled) {
  state_ = enabled ? 1 : -1;
  return state_;
}

bool T_Submenu::AddTo(IDC_ContextMenuBuilder* builder) {
  // The submenu passes itself as the command; its own items are not walked here.
  builder->SetCommand(this);
  builder->SetLabel(title_text_ != nullptr ? title_text_ : "");
  return builder->AddSubmenu();
}

// ---------------------------------------------------------------------------

T_MenuPopup* T_MenuPopup::Create(IDC_MenuOwner* owner) {
  // A missing owner and an owner without a builder end the same way, with a null popup the caller
  // must check for. Show can therefore use builder_ without a test.
  T_ComRef<IDC_ContextMenuBuilder> builder(owner != nullptr ? owner->ContextMenuBuilder() : nullptr);
  if (!builder) {
    CANVAS_LOG("\aMenu popup: owner %p gives no menu builder", static_cast<void*>(owner));
    return nullptr;
  }
  return new T_MenuPopup(std::move(builder));
}

T_MenuPopup::~T_MenuPopup() {
  // The items are let go while the builder is still held.
  items_.Clear();
  builder_.reset();
}

void T_MenuPopup::Append(T_MenuObject* item) { items_.Append(item); }

bool T_MenuPopup::Show() {
  items_.AddAllTo(builder_.get());
  // Entries and flags must both be in place before Run. The true returned below does not reflect
  // how Run went.
  builder_->SetFlags(static_cast<uint32_t>(option_));
  builder_->Run();
  return true;
}

}  // namespace canvas_ns
