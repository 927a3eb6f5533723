// The root of the toolkit's retained tree of layout elements.
//
// Requests travel up through the parent pointer (a new layout, the host
// window, the timer queue, the window services); content travels down
// through the children (show, enable, open, close, fonts, sizes, boxes).
// Every element lives on the GUI thread of its top-level window; nothing
// here locks.
//
// The 34 operations keep their declaration order: other modules, some built
// by Microsoft's C++ compiler, reach them through the table, so a new
// operation goes at the end of a derived class, never in between. Slot 0 is
// that compiler's one destructor slot.
#ifndef GUI_GUI_INTERFACE_H_
#define GUI_GUI_INTERFACE_H_

#include <cstddef>
#include <cstdint>

namespace intui_msg {
class IDC_EventHandler;
}  // namespace intui_msg

namespace intui_gui {

// The maximum that stands for "unbounded".
constexpr int32_t kUnbounded = 4000;

// Width then height, in pixels.
struct IDC_SizePair {
  int32_t width;
  int32_t height;
};

// Left, top, right, bottom, all inclusive: the width is right - left + 1.
struct IDC_Box {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;

  int32_t Width() const { return right - left + 1; }
  int32_t Height() const { return bottom - top + 1; }
};

inline bool operator==(const IDC_Box& a, const IDC_Box& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// What SetValue and GetValue exchange. The panels library reads the two
// reserved words as a pointer to {id, user value} pairs and their count
// (IDC_GadgetValue); this toolkit leaves them 0.
struct IDC_ValueRecord {
  int64_t id;         // -1: any element
  int64_t group_key;  // 0: none; buttons use their change listener
  int64_t reserved0;
  int64_t reserved1;
  uint8_t state;      // e.g. the check mark of a button
};
using IDC_GadgetValue = IDC_ValueRecord;

struct IDC_LayoutNode;
class IDC_GuiFontInterface;
class IDC_WindowServices;
class IDC_TimerQueue;

// Elements that live on the heap come from the deliverable's default pool,
// so that a group can give its children's memory back there. Gadgets and
// elements share this one definition: a class that derives from both still
// finds a single operator new.
class IDC_DefaultPoolObject {
 public:
  // Null when the pool is exhausted (the object is then not constructed).
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);
  // Placement form for callers that allocate the memory themselves.
  static void* operator new(size_t, void* place) { return place; }
  static void operator delete(void*, void*) {}
};

class IDC_GuiInterface : public IDC_DefaultPoolObject {
 public:
  IDC_GuiInterface() = default;
  IDC_GuiInterface(const IDC_GuiInterface&) = delete;
  IDC_GuiInterface& operator=(const IDC_GuiInterface&) = delete;

  // Slot 0: destroys the element and, with bit 0 of `flags`, gives its
  // memory back to the default pool; answers the element. The toolkit's
  // element classes below implement it with their own (virtual) destructor,
  // whose slots follow the 34 operations.
  virtual void* DeletingDestructor(uint32_t flags) = 0;
  virtual bool Show(bool show);
  virtual bool Enable(bool enable);
  virtual bool GetBox(IDC_Box* box) = 0;
  virtual bool SetBox(const IDC_Box* box) = 0;
  virtual bool GetMinSize(IDC_SizePair* size) = 0;
  virtual bool GetPrefSize(IDC_SizePair* size) = 0;
  // `size` comes in preset (normally 4000, 4000).
  virtual bool GetMaxSize(IDC_SizePair* size) = 0;
  virtual bool GetExtent(IDC_SizePair* size, int64_t key, int32_t kind);
  virtual bool SetExtent(const IDC_SizePair* size, int64_t key, int32_t kind);
  // Asks the parent for a new layout (never with fit); false without one.
  virtual bool RequestLayout(bool fit);
  virtual void ResetSizes();
  // True when a remembered preferred size changed.
  virtual bool UpdateSizes();
  // Null gives the first node; null past the last. Inactive nodes included.
  virtual IDC_LayoutNode* NextChild(IDC_LayoutNode* node);
  virtual IDC_GuiInterface* ChildOfNode(IDC_LayoutNode* node);
  virtual IDC_LayoutNode* FindChildNode(IDC_GuiInterface* element);
  virtual IDC_LayoutNode* GetOwnNode();
  virtual bool AddChild(IDC_GuiInterface* element);
  virtual bool RemoveChild(IDC_GuiInterface* element);
  // The element whose native window parents native children.
  virtual IDC_GuiInterface* GetHostWindow();
  virtual IDC_GuiInterface* GetTopWindow();
  virtual IDC_TimerQueue* GetTimerQueue();
  virtual IDC_WindowServices* GetWindowServices();
  // Makes the native windows of the subtree.
  virtual bool Open();
  virtual bool Close();
  virtual void Activate(bool active);
  virtual bool SetFont(IDC_GuiFontInterface* font);
  virtual bool Redraw(bool flag);
  virtual bool IsVertical();
  // True makes the parent fill the cell across its axis.
  virtual bool WantsFill();
  virtual bool SetValue(const IDC_ValueRecord* value);
  virtual const IDC_ValueRecord* GetValue();
  // Reserved at the root; subclassed controls keep their own key handlers
  // here.
  virtual void AddEventHandler(intui_msg::IDC_EventHandler* handler);
  virtual void RemoveEventHandler(intui_msg::IDC_EventHandler* handler);

  // The names other libraries use for the same operations.
  IDC_GuiInterface* GetWindowOwner() { return GetHostWindow(); }
  IDC_GuiInterface* HasToolkitParent() { return GetTopWindow(); }

  IDC_GuiInterface* Parent() const { return parent_; }
  // Only a group sets and clears the parent of its children.
  void SetParent(IDC_GuiInterface* parent) { parent_ = parent; }

 protected:
  // Detaches from the parent (its RemoveChild), so destroying an element
  // takes it out of the tree. Elements go by DeletingDestructor.
  ~IDC_GuiInterface();

  // Runs `visit` on every child in list order, inactive ones included;
  // false at the first child that answers false.
  template <class Visit>
  bool EveryChild(Visit visit) {
    for (IDC_LayoutNode* node = NextChild(nullptr); node != nullptr;) {
      IDC_LayoutNode* next = NextChild(node);
      IDC_GuiInterface* child = ChildOfNode(node);
      if (child != nullptr && !visit(child)) return false;
      node = next;
    }
    return true;
  }

 private:
  IDC_GuiInterface* parent_ = nullptr;
};

// The group interface: nothing beyond the root's operations.
class IDC_GuiGroupInterface : public IDC_GuiInterface {};

}  // namespace intui_gui

#endif  // GUI_GUI_INTERFACE_H_
