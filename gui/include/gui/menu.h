// Menus: a tree of entries that the program keeps (containers and native
// lines), from which a native menu is built only when it is shown. A command
// map and its builder record which command identifier and which position
// belong to which entry, so that a chosen command, a hovered line (its
// status text) and owner-drawn lines find their entry again.
//
// Popup menus run through ShowPopupMenu: it builds the popup, tracks it from
// a hidden owner window of the module's own class and calls the chosen
// entry once. A window's menu bar is built the same way through the
// window's own map.
#ifndef GUI_MENU_H_
#define GUI_MENU_H_

#include <windows.h>

#include <cstdint>
#include <vector>

#include "base/string.h"
#include "gui/counted.h"
#include "gui/drawing.h"
#include "gui/gui_interface.h"

namespace intui_gui {

class IDC_MenuEntry;
class IDC_MenuCommandMap;
class IDC_NativeGadget;
class IDC_WindowServices;

// The first command identifier of every builder.
constexpr int32_t kFirstMenuCommand = 3000;

enum IDC_MenuNotifyKind : int32_t {
  kMenuSelected = 0,
  kMenuClosed = 1,
  kMenuOpening = 2,
};

struct IDC_MenuNotify {
  int64_t value;  // the entry's command value; -1 for a container
  IDC_MenuEntry* entry;
  int32_t kind;
};

struct IDC_MenuCallback {
  bool (*function)(uint64_t user_data, IDC_MenuNotify* record);
  uint64_t user_data;
};

// A container's list node.
struct IDC_MenuNode : T_ListNode {
  IDC_MenuEntry* entry;
};

class IDC_MenuEntry : public IDC_DefaultPoolObject {
 public:
  IDC_MenuEntry() = default;
  IDC_MenuEntry(const IDC_MenuEntry&) = delete;
  IDC_MenuEntry& operator=(const IDC_MenuEntry&) = delete;

  // Detaches from the parent.
  virtual ~IDC_MenuEntry();
  virtual bool Enable(bool enable);
  virtual bool Check(bool check);
  virtual IDC_MenuNode* NextChild(IDC_MenuNode* node);
  virtual IDC_MenuEntry* ChildOfNode(IDC_MenuNode* node);
  virtual IDC_MenuNode* FindNode(IDC_MenuEntry* entry);
  virtual IDC_MenuNode* GetOwnNode();
  virtual bool AddChild(IDC_MenuEntry* entry);
  virtual bool RemoveChild(IDC_MenuEntry* entry);
  // Passed to the parent; 0 without one.
  virtual int64_t UpwardRequest(int64_t request);
  virtual bool Build(IDC_MenuCommandMap* map);
  virtual void Unbuild();
  virtual bool Select();
  virtual const char* StatusText();
  virtual bool Prepare();
  virtual void Finish();
  virtual int64_t UpwardRequest2(int64_t request);

  IDC_MenuEntry* Parent() const { return parent_; }
  void SetParent(IDC_MenuEntry* parent) { parent_ = parent; }

 private:
  IDC_MenuEntry* parent_ = nullptr;
};

// An entry with children; destroying it destroys them.
class IDC_MenuContainer : public IDC_MenuEntry {
 public:
  IDC_MenuContainer();
  ~IDC_MenuContainer() override;

  IDC_MenuNode* NextChild(IDC_MenuNode* node) override;
  IDC_MenuEntry* ChildOfNode(IDC_MenuNode* node) override;
  IDC_MenuNode* FindNode(IDC_MenuEntry* entry) override;
  bool AddChild(IDC_MenuEntry* entry) override;
  bool RemoveChild(IDC_MenuEntry* entry) override;
  bool Build(IDC_MenuCommandMap* map) override;
  void Unbuild() override;

 protected:
  bool PrepareChildren();
  void FinishChildren();

 private:
  T_List children_;
};

// A list of entries. Built inside a menu, its first child is the line that
// opens it (appended as a popup) and the others are its lines.
class IDC_SubMenu : public IDC_MenuContainer {
 public:
  IDC_SubMenu() = default;
  ~IDC_SubMenu() override;

  bool Build(IDC_MenuCommandMap* map) override;
  void Unbuild() override;
  bool Prepare() override;
  void Finish() override;

  // Builds as a submenu (true) or as a flat list of lines (false, the
  // default: the root of a popup or a group inside a menu).
  void SetPopup(bool popup) { popup_ = popup; }

 private:
  HMENU menu_ = nullptr;
  bool popup_ = false;
};

// A container told when its menu opens (notification 2, after its
// children's Prepare) and closes (notification 1).
class IDC_MenuItem : public IDC_MenuContainer {
 public:
  IDC_MenuItem() = default;
  ~IDC_MenuItem() override = default;

  bool Prepare() override;
  void Finish() override;

  void SetCallback(IDC_MenuCallback callback) { callback_ = callback; }
  int32_t Flags() const { return flags_; }

 private:
  IDC_MenuCallback callback_{nullptr, 0};
  int32_t flags_ = 1;
};

// Flags of a native line.
constexpr int32_t kMenuDisabled = 0x1;
constexpr int32_t kMenuSeparator = 0x2;
constexpr int32_t kMenuChecked = 0x4;
constexpr int32_t kMenuAutoCheck = 0x8;

// What SetAttrs sets: a text that is set replaces the entry's; a value other
// than -1 or a non-null user value replaces both.
struct IDC_MenuAttrs {
  const char* text = nullptr;
  int32_t code_page = 0;
  const char* status_text = nullptr;
  int64_t value = -1;
  uint64_t user_value = 0;
};

// One line of a native menu.
class IDC_NativeMenu : public IDC_MenuEntry {
 public:
  IDC_NativeMenu();
  ~IDC_NativeMenu() override;

  bool Enable(bool enable) override;
  bool Check(bool check) override;
  bool Build(IDC_MenuCommandMap* map) override;
  void Unbuild() override;
  bool Select() override;

  // Appends this line to the map's menu and records it.
  bool AppendItem(IDC_MenuCommandMap* map);

  void SetText(const char* text, int32_t code_page);
  const char* Text() const;
  int32_t CodePage() const;
  void SetFlags(int32_t flags) { flags_ = flags; }
  int32_t Flags() const { return flags_; }
  int64_t Value() const { return value_; }
  uint64_t UserValue() const { return user_value_; }
  void SetOwnerDraw(IDC_LabelLayout* label) { owner_draw_ = label; }
  IDC_LabelLayout* OwnerDraw() const { return owner_draw_; }
  bool IsBuilt() const;

  // Measuring and drawing of an owner-drawn line.
  void Measure(HWND window, MEASUREITEMSTRUCT* item);
  void Draw(const DRAWITEMSTRUCT* item);

 protected:
  struct StateRecord;
  StateRecord* state_ = nullptr;
  T_String text_{""};
  int64_t value_ = -1;
  uint64_t user_value_ = 0;
  int32_t flags_ = 0;
  IDC_LabelLayout* owner_draw_ = nullptr;
};

// The line the program adds: a callback told when the line is chosen, and a
// status text.
class IDC_NativeMenuItem : public IDC_NativeMenu {
 public:
  IDC_NativeMenuItem() = default;
  ~IDC_NativeMenuItem() override = default;

  bool Select() override;
  const char* StatusText() override;
  virtual void Notify(IDC_MenuNotify* record);
  virtual bool SetAttrs(const IDC_MenuAttrs* attrs);

  // SetAttrs with empty texts.
  bool SetCommandId(int64_t value, uint64_t user_value);
  void SetCallback(IDC_MenuCallback callback) { callback_ = callback; }

 private:
  IDC_MenuCallback callback_{nullptr, 0};
  T_String status_text_;
};

// A recorded line of a built menu.
struct IDC_MenuBuilderNode {
  int32_t id;
  int32_t position;
  IDC_MenuEntry* entry;
  HMENU menu;
};

class IDC_MenuBuilder : public IDC_DefaultPoolObject,
                        public intui_msg::IDC_Counted<IDC_MenuBuilder> {
 public:
  static intui_msg::IDC_Ref<IDC_MenuBuilder> Create(IDC_MenuEntry* root);
  virtual ~IDC_MenuBuilder() = default;
  virtual void Dispose();

  IDC_MenuEntry* root = nullptr;
  int32_t next_id = kFirstMenuCommand;
  HMENU menu = nullptr;
  std::vector<IDC_MenuBuilderNode> nodes;
  int32_t positions[32] = {};

 private:
  IDC_MenuBuilder() = default;
};

// Position flags of a popup.
constexpr int32_t kPopupRight = 0x1;         // TPM_RIGHTALIGN
constexpr int32_t kPopupBottom = 0x2;        // TPM_BOTTOMALIGN
constexpr int32_t kPopupVCentre = 0x4;       // TPM_VCENTERALIGN
constexpr int32_t kPopupAtRight = 0x100;     // x = the gadget's right
constexpr int32_t kPopupAtBottom = 0x200;    // y = the gadget's bottom
constexpr int32_t kPopupAtHCentre = 0x400;   // x = the horizontal centre
constexpr int32_t kPopupAtVCentre = 0x800;   // y = the vertical centre
constexpr int32_t kPopupFollowX = 0x1000;    // x follows the cursor inside the gadget
constexpr int32_t kPopupAtCursor = 0x2000;   // at the cursor

class IDC_MenuCommandMap {
 public:
  IDC_MenuCommandMap() = default;
  ~IDC_MenuCommandMap();
  IDC_MenuCommandMap(const IDC_MenuCommandMap&) = delete;
  IDC_MenuCommandMap& operator=(const IDC_MenuCommandMap&) = delete;

  int32_t NextId();
  IDC_MenuBuilderNode* AddPopupLine(IDC_MenuEntry* entry);
  IDC_MenuBuilderNode* AddCommandLine(IDC_MenuEntry* entry, int32_t id);
  void CountSeparator();
  // The status text of the line with the identifier in that menu; null for
  // 0, a null menu or an identifier of no line.
  const char* LookupStatus(uint16_t id, HMENU menu);
  // The found entry's Select; false when no line has the identifier.
  bool SelectCommand(uint16_t id);
  bool Prepare();
  void Finish();
  IDC_MenuBuilderNode* FindNode(uint16_t id);
  // Resets the positions and builds the root into the builder's menu.
  bool BuildMenu();
  // Owner-drawn lines of the map's menus.
  bool MeasureItem(HWND window, MEASUREITEMSTRUCT* item);
  bool DrawItem(const DRAWITEMSTRUCT* item);

  intui_msg::IDC_Ref<IDC_MenuBuilder> builder;
  int32_t flags = 0;
  HMENU menu = nullptr;
  IDC_MenuCommandMap** link = nullptr;  // cleared when the map dies
  HMENU current_submenu = nullptr;
  int32_t index = 1;

 private:
  IDC_MenuBuilderNode* AddLine(IDC_MenuEntry* entry, int32_t id);
};

// The popup flags of a position gadget's flag word.
int32_t PopupMapFlags(int32_t gadget_flags);

// Builds the popup of `root`, shows it at `position` (or `anchor`) and calls
// the chosen entry; true when a command was chosen.
bool ShowPopupMenu(IDC_NativeGadget* position, IDC_NativeGadget* anchor, IDC_MenuEntry* root,
                   int32_t gadget_flags = 0);
// TrackNativePopupMenuAt without an offset.
bool TrackNativePopupMenu(IDC_MenuCommandMap* map, IDC_NativeGadget* gadget);
// Builds the map's popup, shows it where the map's position flags put it
// relative to the gadget's window, moved by `offset` when one is given, and
// carries out the chosen line; true when a command was chosen.
bool TrackNativePopupMenuAt(IDC_MenuCommandMap* map, IDC_NativeGadget* gadget,
                            const POINT* offset);
// Where a popup goes (screen coordinates) and how it is aligned: from the
// gadget's window rectangle by the position flags, then moved by `offset`.
void PopupMenuPosition(int32_t flags, HWND gadget, const POINT* offset, int* x, int* y,
                       UINT* track);
bool RegisterMenuBuildClass();

// The window side of a menu bar: a map of its own, built from the root.
class IDC_MenuBar {
 public:
  IDC_MenuBar() = default;
  IDC_MenuBar(const IDC_MenuBar&) = delete;
  IDC_MenuBar& operator=(const IDC_MenuBar&) = delete;
  ~IDC_MenuBar();

  // Builds a new bar for `root` (null: none); the native handle or null.
  HMENU SetRoot(IDC_MenuEntry* root);
  IDC_MenuCommandMap* Map() { return &map_; }
  HMENU Menu() const { return map_.menu; }

 private:
  void Release();
  IDC_MenuCommandMap map_;
};

}  // namespace intui_gui

#endif  // GUI_MENU_H_
