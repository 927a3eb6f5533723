/*
 * Turns a tree of menu entries into native Win32 menus and routes what the user does in them back
 * to the entries. A build walks the tree with a command map, whose builder hands out command ids
 * and counts line positions; the lines it records let a chosen id be traced back to its entry.
 * Popups are tracked through a hidden owner window that serves measuring, drawing and status
 * messages, and the chosen command runs after the native menu is gone. Menu bars use the same
 * build but hand the finished handle to the caller. Callbacks may delete entries or windows, so
 * tree walks and popup tracking hold live tokens across them.
 */
#include "gui/menu.h"

#include <algorithm>
#include <cstring>

#include "base/mempool.h"
#include "gui/module.h"
#include "gui/native_gadget.h"
#include "gui/window.h"
#include "base/export_boundary.h"

namespace intui_gui {

using intui_msg::IDC_Ref;

// ---------------------------------------------------------------------------
// Entries

IDC_MenuEntry::~IDC_MenuEntry() {
  // Walks further up the stack that hold a token on this entry see it go false and stop. Leaving
  // the parent's list next keeps the parent from deleting this entry a second time.
  EndLiveTokens(this);
  if (parent_ != nullptr) parent_->RemoveChild(this);
  parent_ = nullptr;
}

// These defaults describe a leaf without a native line: state changes report success, child
// queries find nothing, and adding or removing a child is refused. Containers and native lines
// override what they support.
bool IDC_MenuEntry::Enable([[maybe_unused]] bool enable) { return true; }
bool IDC_MenuEntry::Check([[maybe_unused]] bool check) { return true; }
IDC_MenuNode* IDC_MenuEntry::NextChild([[maybe_unused]] IDC_MenuNode* node) { return nullptr; }
IDC_MenuEntry* IDC_MenuEntry::ChildOfNode([[maybe_unused]] IDC_MenuNode* node) { return nullptr; }
IDC_MenuNode* IDC_MenuEntry::FindNode([[maybe_unused]] IDC_MenuEntry* entry) { return nullptr; }
IDC_MenuNode* IDC_MenuEntry::GetOwnNode() {
  return parent_ != nullptr ? parent_->FindNode(this) : nullptr;
}
bool IDC_MenuEntry::AddChild([[maybe_unused]] IDC_MenuEntry* entry) { return false; }
bool IDC_MenuEntry::RemoveChild([[maybe_unused]] IDC_MenuEntry* entry) { return false; }
// Climbs the parent chain until an override answers; an entry without a parent ends the climb with
// 0.
int64_t IDC_MenuEntry::UpwardRequest(int64_t request) {
  return parent_ != nullptr ? parent_->UpwardRequest(request) : 0;
}
bool IDC_MenuEntry::Build([[maybe_unused]] IDC_MenuCommandMap* map) { return true; }
void IDC_MenuEntry::Unbuild() {}
bool IDC_MenuEntry::Select() { return false; }
const char* IDC_MenuEntry::StatusText() { return nullptr; }
bool IDC_MenuEntry::Prepare() { return true; }
void IDC_MenuEntry::Finish() {}
int64_t IDC_MenuEntry::UpwardRequest2(int64_t request) {
  return parent_ != nullptr ? parent_->UpwardRequest2(request) : 0;
}

IDC_MenuContainer::IDC_MenuContainer() { children_.Init(); }

// The container owns its children and deletes them. The list head is fetched afresh on each turn
// because deleting an entry normally frees the node it came from.
IDC_MenuContainer::~IDC_MenuContainer() {
  // Each child's destructor takes its own node out of the list.
  for (;;) {
    auto* head = static_cast<IDC_MenuNode*>(children_.Next(nullptr));
    if (head == nullptr) break;
    delete head->entry;
    // An entry whose parent pointer does not lead back here leaves its node in place. Freeing that
    // node by hand lets the loop advance instead of meeting the same head again.
    if (children_.Next(nullptr) == head) {
      T_List::Remove(head);
      PoolFreeMem(DefaultPool(), head);
    }
  }
}

IDC_MenuNode* IDC_MenuContainer::NextChild(IDC_MenuNode* node) {
  return static_cast<IDC_MenuNode*>(children_.Next(node));
}

IDC_MenuEntry* IDC_MenuContainer::ChildOfNode(IDC_MenuNode* node) {
  return node != nullptr ? node->entry : nullptr;
}

IDC_MenuNode* IDC_MenuContainer::FindNode(IDC_MenuEntry* entry) {
  for (IDC_MenuNode* node = NextChild(nullptr); node != nullptr; node = NextChild(node)) {
    if (node->entry == entry) return node;
  }
  return nullptr;
}

// The new node goes to the tail, so the order of adding is the order of the lines on screen. On
// false nothing was linked and the entry stays with the caller; on true the container deletes it
// in its destructor.
bool IDC_MenuContainer::AddChild(IDC_MenuEntry* entry) {
  if (entry == nullptr) return false;
  auto* node = static_cast<IDC_MenuNode*>(PoolAllocMem(DefaultPool(), sizeof(IDC_MenuNode), kMemClear));
  if (node == nullptr) return false;
  node->entry = entry;
  children_.AddTail(node);
  entry->SetParent(this);
  return true;
}

// Frees the list node but not the entry, which belongs to the caller from here on. Clearing the
// parent keeps the entry's destructor from searching this container again.
bool IDC_MenuContainer::RemoveChild(IDC_MenuEntry* entry) {
  IDC_MenuNode* node = FindNode(entry);
  if (node == nullptr) return false;
  T_List::Remove(node);
  PoolFreeMem(DefaultPool(), node);
  entry->SetParent(nullptr);
  return true;
}

// Stops at the first child that fails, so lines appended before it remain in the native menu.
bool IDC_MenuContainer::Build(IDC_MenuCommandMap* map) {
  for (IDC_MenuNode* node = NextChild(nullptr); node != nullptr; node = NextChild(node)) {
    if (!node->entry->Build(map)) return false;
  }
  return true;
}

void IDC_MenuContainer::Unbuild() {
  for (IDC_MenuNode* node = NextChild(nullptr); node != nullptr; node = NextChild(node)) {
    node->entry->Unbuild();
  }
}

// The entries' opening and closing callbacks are the caller's, which may
// take entries out of the tree or end them: a walk whose container or
// current entry went stops there.
bool IDC_MenuContainer::PrepareChildren() {
  const T_LiveToken alive(this);
  for (IDC_MenuNode* node = NextChild(nullptr); node != nullptr; node = NextChild(node)) {
    // The token is taken before the callback runs, because neither this container nor the node may
    // be read afterwards if its object has ended. A lost child makes the walk report false, just
    // as a refusal does.
    const T_LiveToken child_alive(node->entry);
    if (!node->entry->Prepare()) return false;
    if (!alive || !child_alive) return false;
  }
  return true;
}

void IDC_MenuContainer::FinishChildren() {
  const T_LiveToken alive(this);
  for (IDC_MenuNode* node = NextChild(nullptr); node != nullptr; node = NextChild(node)) {
    const T_LiveToken child_alive(node->entry);
    node->entry->Finish();
    if (!alive || !child_alive) return;
  }
}

IDC_SubMenu::~IDC_SubMenu() {
  // Unbuild clears the handle, so one found here belongs to a build that was not undone.
  if (menu_ != nullptr) DestroyMenu(menu_);
}

// Without the popup flag the children become plain lines of the enclosing menu. With it, the first
// child is the title line in the outer menu and the remaining children fill the submenu; a popup
// without children adds nothing.
bool IDC_SubMenu::Build(IDC_MenuCommandMap* map) {
  if (!popup_) return IDC_MenuContainer::Build(map);
  IDC_MenuNode* title = NextChild(nullptr);
  if (title == nullptr) return true;
  if (menu_ == nullptr) menu_ = CreatePopupMenu();
  if (menu_ == nullptr) return false;
  // The title line opens the submenu: its identifier is the menu handle.
  map->current_submenu = menu_;
  // The submenu handle is set just for the title's build. If it stayed set, the lines that follow
  // would also be appended as popups opening this same submenu.
  const bool built = title->entry->Build(map);
  map->current_submenu = nullptr;
  if (!built) return false;
  // The lines go into the submenu, counted from its first position.
  const HMENU outer = map->menu;
  // Nested submenus share this one counter, so each saves and restores it. A title at position 2
  // has already moved the counter to 3; the submenu's lines count 0, 1, 2, and then 3 comes back
  // for the next outer line.
  int32_t& counter = map->builder->positions[map->index & 31];
  const int32_t outer_position = counter;
  map->menu = menu_;
  counter = 0;
  bool ok = true;
  for (IDC_MenuNode* node = NextChild(title); node != nullptr && ok; node = NextChild(node)) {
    ok = node->entry->Build(map);
  }
  // Restored even when a line failed, so the map points at the outer menu again.
  map->menu = outer;
  counter = outer_position;
  return ok;
}

void IDC_SubMenu::Unbuild() {
  IDC_MenuContainer::Unbuild();
  // The parent menu destroys an attached submenu with itself.
  menu_ = nullptr;
}

bool IDC_SubMenu::Prepare() { return PrepareChildren(); }
void IDC_SubMenu::Finish() { FinishChildren(); }

// Opening runs from the children up: they are prepared first, and if one refuses or ends, this
// entry's own callback is not called.
bool IDC_MenuItem::Prepare() {
  if (!PrepareChildren()) return false;
  if (callback_.function != nullptr) {
    IDC_MenuNotify record{-1, this, kMenuOpening};
    callback_.function(callback_.user_data, &record);
  }
  return true;
}

// Closing runs in the opposite order to opening, with this entry's callback before its children.
// The callback may delete this entry, so the token is checked before the children are touched.
void IDC_MenuItem::Finish() {
  if (callback_.function != nullptr) {
    const T_LiveToken alive(this);
    IDC_MenuNotify record{-1, this, kMenuClosed};
    callback_.function(callback_.user_data, &record);
    if (!alive) return;
  }
  FinishChildren();
}

// ---------------------------------------------------------------------------
// Native lines

struct IDC_NativeMenu::StateRecord : IDC_DefaultPoolObject {
  IDC_NativeMenu* entry = nullptr;
  bool built = false;
  int32_t position = 0;
  HMENU menu = nullptr;
};

IDC_NativeMenu::IDC_NativeMenu() {
  state_ = new StateRecord;
  // The allocation may yield null. IsBuilt then stays false, and Enable and Check just keep their
  // flags.
  if (state_ != nullptr) state_->entry = this;
}

IDC_NativeMenu::~IDC_NativeMenu() { delete state_; }

// Null text is stored as an empty string, which AppendItem turns into a separator unless the line
// is owner-drawn.
void IDC_NativeMenu::SetText(const char* text, int32_t code_page) {
  text_.Set(text != nullptr ? text : "");
  string_store_codepage(text_, code_page);
}

const char* IDC_NativeMenu::Text() const { return string_text(text_); }
int32_t IDC_NativeMenu::CodePage() const { return string_codepage(text_); }
bool IDC_NativeMenu::IsBuilt() const { return state_ != nullptr && state_->built; }

bool IDC_NativeMenu::Enable(bool enable) {
  // The bracketed test yields whether the line is enabled now, so a request that changes nothing
  // returns before any native call.
  if (((flags_ & kMenuDisabled) == 0) == enable) return true;
  if (IsBuilt()) {
    EnableMenuItem(state_->menu, static_cast<UINT>(state_->position),
                   MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
  }
  // The flag is kept whether or not a native line exists; AppendItem reads it, so a change made
  // before a build shows up in that build.
  flags_ = enable ? flags_ & ~kMenuDisabled : flags_ | kMenuDisabled;
  return true;
}

bool IDC_NativeMenu::Check(bool check) {
  if (((flags_ & kMenuChecked) != 0) == check) return true;
  if (IsBuilt()) {
    CheckMenuItem(state_->menu, static_cast<UINT>(state_->position),
                  MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
  }
  flags_ = check ? flags_ | kMenuChecked : flags_ & ~kMenuChecked;
  return true;
}

bool IDC_NativeMenu::Build(IDC_MenuCommandMap* map) { return AppendItem(map); }

void IDC_NativeMenu::Unbuild() {
  // The old menu handle and position stay in the record, but IsBuilt now keeps Enable and Check
  // from using them.
  if (state_ != nullptr) state_->built = false;
}

bool IDC_NativeMenu::Select() {
  // Flips the stored flag without touching the native line, so the new check mark appears with the
  // next build.
  if (flags_ & kMenuAutoCheck) flags_ ^= kMenuChecked;
  return false;
}

// Appends one native line and records where it went. The kind is chosen in order: owner-drawn
// first, then separator for a flagged or textless line, otherwise a string.
bool IDC_NativeMenu::AppendItem(IDC_MenuCommandMap* map) {
  const char* text = Text();
  const bool has_text = text != nullptr && text[0] != '\0';
  UINT line = MF_STRING;
  if (owner_draw_ != nullptr) {
    line = MF_OWNERDRAW;
  } else if ((flags_ & kMenuSeparator) || !has_text) {
    line = MF_SEPARATOR;
  }
  if (flags_ & kMenuDisabled) line |= MF_GRAYED | MF_DISABLED;
  if (flags_ & kMenuChecked) line |= MF_CHECKED;
  UINT_PTR id;
  const bool popup = map->current_submenu != nullptr;
  if (popup) {
    // For a popup line, Win32 takes the submenu handle in the id parameter, so no command id is
    // used up.
    id = reinterpret_cast<UINT_PTR>(map->current_submenu);
    line |= MF_POPUP;
  } else if (line & MF_SEPARATOR) {
    id = 0;
  } else {
    id = static_cast<UINT_PTR>(map->NextId());
  }
  BOOL appended;
  if (owner_draw_ != nullptr) {
    // The line's data names the entry, so that measuring and drawing find it.
    appended = AppendMenuA(map->menu, line, id, reinterpret_cast<LPCSTR>(this));
  } else if (WideWindow() && has_text) {
    T_WString wide;
    wide.AssignString(text_);
    appended = AppendMenuW(map->menu, line, id, wstring_text(wide));
  } else {
    appended = AppendMenuA(map->menu, line, id, has_text ? text : nullptr);
  }
  // A line that could not be appended is skipped and the build goes on. The position counter has
  // not moved, so the positions of later lines still match the native menu.
  if (!appended) return true;
  // A separator takes up a native position but gets no id and no node. For a command, a separator
  // and a command, the positions are 0, 1 and 2, while the two command ids are consecutive.
  if ((line & MF_SEPARATOR) && !popup) {
    map->CountSeparator();
    return true;
  }
  IDC_MenuBuilderNode* node =
      popup ? map->AddPopupLine(this) : map->AddCommandLine(this, static_cast<int32_t>(id));
  // The values are copied because the node belongs to the builder and goes when the next BuildMenu
  // clears its list.
  if (node != nullptr && state_ != nullptr) {
    state_->built = true;
    state_->position = node->position;
    state_->menu = node->menu;
  }
  return true;
}

void IDC_NativeMenu::Measure(HWND window, MEASUREITEMSTRUCT* item) {
  if (owner_draw_ == nullptr) return;
  IDC_LabelLayout& label = *owner_draw_;
  label.window = window;
  label.dc = nullptr;
  label.text = Text();
  label.code_page = CodePage();
  const IDC_SizePair size = label.GetSize();
  // Adds a fixed margin around the text: a label of 50 by 14 pixels asks for a line of 66 by 22.
  item->itemWidth = static_cast<UINT>(size.width + 16);
  item->itemHeight = static_cast<UINT>(size.height + 8);
}

void IDC_NativeMenu::Draw(const DRAWITEMSTRUCT* item) {
  if (owner_draw_ == nullptr) return;
  IDC_LabelLayout& label = *owner_draw_;
  label.dc = item->hDC;
  label.text = Text();
  label.code_page = CodePage();
  label.disabled = (item->itemState & ODS_GRAYED) ? 1 : 0;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  label.text_color = selected ? &colors::kMenuTextSelected : &colors::kMenuText;
  label.background_color = selected ? &colors::kMenuBackgroundSelected : &colors::kMenuBackground;
  // Win32 rectangles exclude their right and bottom edges, so a line spanning 0 to 100 is passed
  // on as 0 to 99.
  label.Draw({item->rcItem.left, item->rcItem.top, item->rcItem.right - 1,
              item->rcItem.bottom - 1});
  // The device context belongs to the draw message being handled, so the label must not keep it.
  label.dc = nullptr;
}

bool IDC_NativeMenuItem::Select() {
  IDC_MenuNotify record{Value(), this, kMenuSelected};
  // The callback may delete this entry, so no member is read after it.
  Notify(&record);
  return true;
}

const char* IDC_NativeMenuItem::StatusText() { return string_text(status_text_); }

void IDC_NativeMenuItem::Notify(IDC_MenuNotify* record) {
  if (callback_.function != nullptr) callback_.function(callback_.user_data, record);
}

// Null or empty texts mean no change, so a text cannot be cleared this way.
bool IDC_NativeMenuItem::SetAttrs(const IDC_MenuAttrs* attrs) {
  if (attrs == nullptr) return false;
  if (attrs->text != nullptr && attrs->text[0] != '\0') SetText(attrs->text, attrs->code_page);
  if (attrs->status_text != nullptr && attrs->status_text[0] != '\0') {
    status_text_.Set(attrs->status_text);
  }
  // The pair -1 and 0 means leave the ids alone; any other pair overwrites both. Value 7 with user
  // value 0 therefore also resets an earlier user value, and SetCommandId(-1, 0) succeeds without
  // changing anything.
  if (attrs->value != -1 || attrs->user_value != 0) {
    value_ = attrs->value;
    user_value_ = attrs->user_value;
  }
  return true;
}

bool IDC_NativeMenuItem::SetCommandId(int64_t value, uint64_t user_value) {
  IDC_MenuAttrs attrs;
  attrs.value = value;
  attrs.user_value = user_value;
  return SetAttrs(&attrs);
}

// ---------------------------------------------------------------------------
// Builder and command map

IDC_Ref<IDC_MenuBuilder> IDC_MenuBuilder::Create(IDC_MenuEntry* root) {
  IDC_Ref<IDC_MenuBuilder> builder(new IDC_MenuBuilder);
  if (builder) builder->root = root;
  return builder;
}

void IDC_MenuBuilder::Dispose() { delete this; }

IDC_MenuCommandMap::~IDC_MenuCommandMap() {
  // The linked pointer is cleared only while it still names this map, so a map that has taken its
  // place stays registered.
  if (link != nullptr && *link == this) *link = nullptr;
}

int32_t IDC_MenuCommandMap::NextId() { return builder ? builder->next_id++ : 0; }

IDC_MenuBuilderNode* IDC_MenuCommandMap::AddLine(IDC_MenuEntry* entry, int32_t id) {
  if (!builder) return nullptr;
  // The mask folds the map's index into slots 0 to 31, so index 33 shares slot 1. The line gets
  // the count before the increment, which makes positions start at 0.
  int32_t& counter = builder->positions[index & 31];
  builder->nodes.push_back({id, counter, entry, menu});
  ++counter;
  return &builder->nodes.back();
}

IDC_MenuBuilderNode* IDC_MenuCommandMap::AddPopupLine(IDC_MenuEntry* entry) {
  // Popup lines are recorded with id 0, which FindNode rejects, so a submenu title cannot be run
  // as a command.
  return AddLine(entry, 0);
}

IDC_MenuBuilderNode* IDC_MenuCommandMap::AddCommandLine(IDC_MenuEntry* entry, int32_t id) {
  return AddLine(entry, id);
}

void IDC_MenuCommandMap::CountSeparator() {
  if (builder) ++builder->positions[index & 31];
}

IDC_MenuBuilderNode* IDC_MenuCommandMap::FindNode(uint16_t id) {
  if (!builder || id == 0) return nullptr;
  for (IDC_MenuBuilderNode& node : builder->nodes) {
    if (node.id == id) return &node;
  }
  return nullptr;
}

const char* IDC_MenuCommandMap::LookupStatus(uint16_t id, HMENU menu_handle) {
  // The handle serves merely as a sign that a menu is open; the line is found by id alone.
  if (id == 0 || menu_handle == nullptr) return nullptr;
  IDC_MenuBuilderNode* node = FindNode(id);
  return node != nullptr ? node->entry->StatusText() : nullptr;
}

bool IDC_MenuCommandMap::SelectCommand(uint16_t id) {
  IDC_MenuBuilderNode* node = FindNode(id);
  return node != nullptr && node->entry->Select();
}

bool IDC_MenuCommandMap::Prepare() {
  return builder && builder->root != nullptr ? builder->root->Prepare() : true;
}

void IDC_MenuCommandMap::Finish() {
  if (builder && builder->root != nullptr) builder->root->Finish();
}

// Starts numbering and recording from scratch, then walks the tree. The caller must have put a
// native menu in the builder first, since the lines are appended to it.
bool IDC_MenuCommandMap::BuildMenu() {
  if (!builder || builder->root == nullptr) return false;
  std::fill(std::begin(builder->positions), std::end(builder->positions), 0);
  builder->nodes.clear();
  builder->next_id = kFirstMenuCommand;
  menu = builder->menu;
  return builder->root->Build(this);
}

bool IDC_MenuCommandMap::MeasureItem(HWND window, MEASUREITEMSTRUCT* item) {
  if (item->CtlType != ODT_MENU || item->itemData == 0) return false;
  // The item data is the pointer AppendItem stored from within IDC_NativeMenu, so it must be cast
  // back to exactly that type.
  reinterpret_cast<IDC_NativeMenu*>(item->itemData)->Measure(window, item);
  return true;
}

bool IDC_MenuCommandMap::DrawItem(const DRAWITEMSTRUCT* item) {
  if (item->CtlType != ODT_MENU || item->itemData == 0) return false;
  reinterpret_cast<IDC_NativeMenu*>(item->itemData)->Draw(item);
  return true;
}

// ---------------------------------------------------------------------------
// Popup menus

namespace {

// What the hidden owner window's user data names.
struct PopupOwner {
  IDC_MenuCommandMap* map;
  IDC_WindowServices* services;
};

LRESULT CALLBACK MenuOwnerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return seh_ns::WindowProcedure([&]() -> LRESULT {
    auto* owner = reinterpret_cast<PopupOwner*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // The user data is null while the window is being created and after tracking ends; messages
    // then get default handling.
    if (owner != nullptr) {
      switch (message) {
        case WM_MEASUREITEM:
          if (owner->map->MeasureItem(window, reinterpret_cast<MEASUREITEMSTRUCT*>(lparam))) return 0;
          break;
        case WM_DRAWITEM:
          if (owner->map->DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lparam))) return 0;
          break;
        case WM_MENUSELECT: {
          const auto id = static_cast<uint16_t>(LOWORD(wparam));
          HMENU menu = reinterpret_cast<HMENU>(lparam);
          if (menu != nullptr && id != 0 && owner->services != nullptr) {
            const char* status = owner->map->LookupStatus(id, menu);
            // A line without status text passes 0 here, so moving onto it still reaches
            // ShowStatus.
            owner->services->ShowStatus(reinterpret_cast<int64_t>(status), 0, 0);
          }
          break;
        }
        default:
          break;
      }
    }
    return DefWindowProcA(window, message, wparam, lparam);
  });
}

}  // namespace

// Works out the screen point and the TrackPopupMenu flags. The gadget's rectangle gives the start,
// following the cursor may replace x, the cursor option replaces both coordinates, and the offset
// is added last. TPM_RETURNCMD makes the call return the chosen id instead of sending a command
// message.
void PopupMenuPosition(int32_t flags, HWND gadget, const POINT* offset, int* x, int* y,
                       UINT* track) {
  RECT rect{};
  GetWindowRect(gadget, &rect);
  *x = (flags & kPopupAtRight) ? rect.right
       : (flags & kPopupAtHCentre) ? (rect.left + rect.right) / 2
                                   : rect.left;
  *y = (flags & kPopupAtBottom) ? rect.bottom
       : (flags & kPopupAtVCentre) ? (rect.top + rect.bottom) / 2
                                   : rect.top;
  *track = TPM_RETURNCMD | TPM_RIGHTBUTTON;
  bool right_align = (flags & kPopupRight) != 0;
  if (flags & kPopupBottom) {
    *track |= TPM_BOTTOMALIGN;
  } else if (flags & kPopupVCentre) {
    *track |= TPM_VCENTERALIGN;
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  // With a gadget from 100 to 200, a cursor at 50 gives x 100 and left alignment, and one at 250
  // gives x 200 and right alignment. Inside, x is the cursor's: 149 aligns left, 150 aligns right,
  // so the menu opens towards the middle.
  if (flags & kPopupFollowX) {
    if (cursor.x < rect.left) {
      *x = rect.left;
      right_align = false;
    } else if (cursor.x >= rect.right) {
      *x = rect.right;
      right_align = true;
    } else {
      *x = cursor.x;
      right_align = cursor.x >= (rect.left + rect.right) / 2;
    }
  }
  if (flags & kPopupAtCursor) {
    *x = cursor.x;
    *y = cursor.y;
  }
  if (right_align) *track |= TPM_RIGHTALIGN;
  if (offset != nullptr) {
    *x += offset->x;
    *y += offset->y;
  }
}

namespace {

// The click or key that closed the menu reaches nobody.
void DropClosingInput() {
  MSG message;
  for (UINT kind : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CHAR, WM_KEYDOWN, WM_KEYUP}) {
    // A null window covers the windows of this thread, and the loop empties the queue of one
    // message kind before taking the next.
    while (PeekMessageA(&message, nullptr, kind, kind, PM_REMOVE)) {
    }
  }
}

}  // namespace

bool RegisterMenuBuildClass() {
  IDC_ClassName* name = MenuOwnerClass();
  // The class is registered once; after a failure the flag stays clear, so the next popup tries
  // again.
  if (name->registered) return true;
  WNDCLASSA description{};
  description.lpfnWndProc = MenuOwnerProc;
  description.hInstance = ModuleInstance();
  description.lpszClassName = name->name;
  if (RegisterClassA(&description) == 0) return false;
  name->registered = 1;
  return true;
}

int32_t PopupMapFlags(int32_t gadget_flags) {
  int32_t flags = 0;
  if (gadget_flags & 0x1) flags |= 0x101;
  if (gadget_flags & 0x2) flags |= 0x202;
  // This bit overrides the one before it: 0x2 alone gives 0x202, 0x6 gives 0x804, and 0x7 gives
  // 0x905.
  if (gadget_flags & 0x4) flags = (flags & ~0x202) | 0x804;
  if (gadget_flags & 0x100) flags |= kPopupFollowX;
  if (gadget_flags & 0x200) flags |= kPopupAtCursor;
  return flags;
}

bool TrackNativePopupMenu(IDC_MenuCommandMap* map, IDC_NativeGadget* gadget) {
  return TrackNativePopupMenuAt(map, gadget, nullptr);
}

// Returns true only when a line was chosen and its command was run. The native menu must already
// be in the builder; once the build has started it is destroyed on both ways out, so the caller
// has to create a new one for another popup.
bool TrackNativePopupMenuAt(IDC_MenuCommandMap* map, IDC_NativeGadget* gadget,
                            const POINT* offset) {
  if (map == nullptr || gadget == nullptr || !map->builder) return false;
  IDC_WindowServices* services = gadget->GetWindowServices();
  if (map->builder->menu == nullptr) return false;
  map->BuildMenu();
  int x = 0, y = 0;
  UINT track = 0;
  PopupMenuPosition(map->flags, gadget->GetHwnd(), offset, &x, &y, &track);
  HWND owner_window = nullptr;
  if (RegisterMenuBuildClass()) {
    owner_window = CreateWindowExA(WS_EX_TRANSPARENT, MenuOwnerClass()->name, nullptr, 0, 0, 0, 0,
                                   0, gadget->GetHwnd(), nullptr, ModuleInstance(), nullptr);
  }
  if (owner_window == nullptr) {
    // Unbuild makes the submenus drop their handles, which DestroyMenu then destroys along with
    // the menu. Without it their destructors would destroy them again.
    map->builder->root->Unbuild();
    DestroyMenu(map->builder->menu);
    map->builder->menu = nullptr;
    return false;
  }
  PopupOwner owner{map, services};
  SetWindowLongPtrA(owner_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&owner));
  // The lines' callbacks (opening, selected) are the caller's: they may end
  // the gadget's window, and the services with it. The map and its entries
  // are the caller's too: the menu is taken down before the chosen line's
  // command runs, which runs last.
  const T_LiveToken window_alive(services != nullptr ? services->Window() : nullptr);
  IDC_MenuEntry* root = map->builder->root;
  const T_LiveToken root_alive(root);
  // This reference keeps the builder until its menu is destroyed below, even if a callback drops
  // the map's own.
  const intui_msg::IDC_Ref<IDC_MenuBuilder> builder = map->builder;
  if (services != nullptr) services->HoldBusy(true);
  // The answer is ignored, so a refusal ends the opening callbacks early but the menu still
  // appears.
  map->Prepare();
  const int chosen = static_cast<int>(
      TrackPopupMenu(map->builder->menu, track, x, y, 0, owner_window, nullptr));
  DropClosingInput();
  map->Finish();
  // The record is a local of this function, so the window lets go of it before it is destroyed.
  SetWindowLongPtrA(owner_window, GWLP_USERDATA, 0);
  DestroyWindow(owner_window);
  if (!window_alive) services = nullptr;
  if (services != nullptr) services->HoldBusy(false);
  IDC_MenuEntry* command = nullptr;
  // Zero means the menu was dismissed. The entry is looked up while the root is known to exist,
  // and the pointer is kept because the menu is taken down before its command runs.
  if (chosen != 0 && root_alive) {
    IDC_MenuBuilderNode* node = map->FindNode(static_cast<uint16_t>(chosen));
    if (node != nullptr) command = node->entry;
  }
  if (root_alive) root->Unbuild();
  DestroyMenu(builder->menu);
  builder->menu = nullptr;
  if (command == nullptr) return false;
  if (services != nullptr) services->HoldLayout(true);
  command->Select();
  // The command may have closed the window, so the token is asked again before the layout hold is
  // released.
  if (services != nullptr && window_alive) services->HoldLayout(false);
  return true;
}

// Builds, shows and drops a popup in one call, with a map that lives on the stack. The anchor
// decides where the menu opens; without one the position gadget takes its place.
bool ShowPopupMenu(IDC_NativeGadget* position, IDC_NativeGadget* anchor, IDC_MenuEntry* root,
                   int32_t gadget_flags) {
  if (position == nullptr || root == nullptr) return false;
  IDC_MenuCommandMap map;
  map.index = 1;
  map.builder = IDC_MenuBuilder::Create(root);
  if (!map.builder) return false;
  map.flags = PopupMapFlags(gadget_flags);
  map.builder->menu = CreatePopupMenu();
  const bool chosen = TrackNativePopupMenu(&map, anchor != nullptr ? anchor : position);
  map.builder->positions[map.index & 31] = 0;
  map.builder.Reset();
  return chosen;
}

// ---------------------------------------------------------------------------
// Menu bars

IDC_MenuBar::~IDC_MenuBar() { Release(); }

// The root is called here, so it must outlive the bar or be replaced through SetRoot before it is
// deleted.
void IDC_MenuBar::Release() {
  if (map_.builder && map_.builder->root != nullptr) map_.builder->root->Unbuild();
  map_.builder.Reset();
  map_.menu = nullptr;
}

HMENU IDC_MenuBar::SetRoot(IDC_MenuEntry* root) {
  // The bar's native menu goes with the window it is attached to (or is
  // destroyed here when it no longer is).
  Release();
  if (root == nullptr) return nullptr;
  map_.builder = IDC_MenuBuilder::Create(root);
  if (!map_.builder) return nullptr;
  map_.builder->menu = CreateMenu();
  if (map_.builder->menu == nullptr) return nullptr;
  // The result is not checked: if an entry fails to build, the caller still gets the handle with
  // the lines appended so far.
  map_.BuildMenu();
  return map_.builder->menu;
}

}  // namespace intui_gui
