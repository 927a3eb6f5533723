// The popup menu model: separators, command items and submenus that a
// client strings together, and a popup that hands them to the context-menu
// builder of its owner and lets the builder run the menu. Command items take
// their texts, images and states from the application base's commands and
// run their command there.
//
// Menu objects come from the default pool and are counted, starting at 0: a
// container that takes an item raises its count and lowers it when it drops
// the item, and the item ends when the count returns to 0.
#ifndef CANVAS_POPUP_MENU_H_
#define CANVAS_POPUP_MENU_H_

#include <cstdint>

#include "base/comref.h"
#include "base/string.h"
#include "gui/gui_interface.h"

namespace main_ns {
struct T_Image;
}  // namespace main_ns

namespace canvas_ns {

class T_MenuObject;

// The builder of a context menu (the interaction controller's). Items
// describe themselves to it one at a time: the command, label and image of
// the next line, then AddItem or AddSubmenu.
class IDC_ContextMenuBuilder {
 public:
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  virtual void SetSeparatorPending() = 0;
  // The builder keeps a reference to the command object.
  virtual void SetCommand(T_MenuObject* command) = 0;
  virtual void SetLabel(const char* text) = 0;
  virtual void SetImage(main_ns::T_Image* image) = 0;
  virtual void SetFlags(uint32_t flags) = 0;
  // A line for the current command; a submenu line whose command fills it
  // (T_MenuObject::Fill) while it is the builder's current menu.
  virtual bool AddItem() = 0;
  virtual bool AddSubmenu() = 0;
  virtual void Clear() = 0;
  // Runs the built menu once; the chosen line's command executes.
  virtual bool Run() = 0;

 protected:
  ~IDC_ContextMenuBuilder() = default;
};

// Whoever can give a popup a builder: a counted reference, or null.
class IDC_MenuOwner {
 public:
  virtual IDC_ContextMenuBuilder* ContextMenuBuilder() = 0;

 protected:
  ~IDC_MenuOwner() = default;
};

class T_MenuObject : public intui_gui::IDC_DefaultPoolObject {
 public:
  T_MenuObject(const T_MenuObject&) = delete;
  T_MenuObject& operator=(const T_MenuObject&) = delete;

  // Containers (submenu, popup) append the item and keep a reference; the
  // others ignore it.
  virtual void Append(T_MenuObject* item);
  // 1 (enabled) or -1 (disabled): the item's state from now on.
  virtual int32_t SetEnabled(bool enabled);
  // Describes the item to the builder; the builder's answer.
  virtual bool AddTo(IDC_ContextMenuBuilder* builder) = 0;
  virtual bool IsEnabled() { return true; }
  // Runs the item's command with the value (command items only).
  virtual void Execute(int64_t value) { (void)value; }
  // Hands every item of a submenu to the builder.
  virtual void Fill(IDC_ContextMenuBuilder* builder) { (void)builder; }

  void AddRef() { ++count_; }
  // At 0 the object ends.
  void Release();
  // Ends the object whatever its count.
  void Destroy() { delete this; }
  int32_t Count() const { return count_; }

  // How many menu objects are alive in the process (for tests).
  static int32_t LiveObjects();

 protected:
  T_MenuObject();
  virtual ~T_MenuObject();

 private:
  int32_t count_ = 0;
};

class T_MenuSeparator : public T_MenuObject {
 public:
  static T_MenuSeparator* Create();
  bool AddTo(IDC_ContextMenuBuilder* builder) override;

 private:
  T_MenuSeparator() = default;
};

class T_MenuCommand : public T_MenuObject {
 public:
  // Ids from kFirstCheckId to kLastCheckId show the check images.
  static constexpr int32_t kFirstCheckId = 233;
  static constexpr int32_t kLastCheckId = 250;
  static constexpr int32_t kTextKind = 41;
  static constexpr int32_t kTextLimit = 80;
  static constexpr int32_t kImageUnchecked = 200;
  static constexpr int32_t kImageChecked = 201;
  static constexpr int32_t kImageVariant = 1;

  static T_MenuCommand* Create(int32_t id, bool run);
  int32_t SetEnabled(bool enabled) override;
  bool AddTo(IDC_ContextMenuBuilder* builder) override;
  // State 0 asks the application: enabled and known to its command table.
  bool IsEnabled() override;
  void Execute(int64_t value) override;

  int32_t Id() const { return id_; }

 private:
  T_MenuCommand(int32_t id, bool run) : id_(id), run_(run) {}
  int32_t id_;
  bool run_;
  int8_t state_ = 0;  // 0 ask the application, 1 enabled, -1 disabled
};

// The items of a container in order, each held counted.
class T_MenuItemList {
 public:
  T_MenuItemList() = default;
  ~T_MenuItemList() { Clear(); }
  T_MenuItemList(const T_MenuItemList&) = delete;
  T_MenuItemList& operator=(const T_MenuItemList&) = delete;

  // False (logged) when no node could be made; the item is not kept then.
  bool Append(T_MenuObject* item);
  void Clear();
  void AddAllTo(IDC_ContextMenuBuilder* builder);

 private:
  struct Node : intui_gui::IDC_DefaultPoolObject {
    Node* next;
    Node* previous;
    T_ComRef<T_MenuObject> item;
  };
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
};

class T_Submenu : public T_MenuObject {
 public:
  // Keeps a copy of the title.
  static T_Submenu* Create(const char* title);
  void Append(T_MenuObject* item) override;
  int32_t SetEnabled(bool enabled) override;
  bool AddTo(IDC_ContextMenuBuilder* builder) override;
  bool IsEnabled() override { return state_ != -1; }
  void Fill(IDC_ContextMenuBuilder* builder) override { items_.AddAllTo(builder); }

 private:
  explicit T_Submenu(const char* title);
  T_MenuItemList items_;
  T_String title_;
  const char* title_text_ = nullptr;  // inside title_
  int8_t state_ = 0;
};

class T_MenuPopup : public T_MenuObject {
 public:
  // Null when the owner gives no builder.
  static T_MenuPopup* Create(IDC_MenuOwner* owner);
  void Append(T_MenuObject* item) override;
  bool AddTo(IDC_ContextMenuBuilder*) override { return false; }
  // Every item to the builder, then the option as the builder's flags and
  // the run of the menu; true.
  bool Show();
  void SetOption(int32_t option) { option_ = option; }

 private:
  explicit T_MenuPopup(T_ComRef<IDC_ContextMenuBuilder>&& builder) : builder_(std::move(builder)) {}
  ~T_MenuPopup() override;
  T_ComRef<IDC_ContextMenuBuilder> builder_;
  T_MenuItemList items_;
  int32_t option_ = 0;
};

}  // namespace canvas_ns

#endif  // CANVAS_POPUP_MENU_H_
