// The run-time gadgets of a panel: the tab gadget, one page per tab item
// over the library's tab control, which remembers per panel name the page
// last shown; and the group container that stacks a tab item's gadgets.
// GUI thread only.
#ifndef SPFGUI_SRC_RUN_TIME_PANEL_H_
#define SPFGUI_SRC_RUN_TIME_PANEL_H_

#include <cstdint>
#include <string>

#include "base/list.h"
#include "gui/gadget.h"
#include "gui/layout.h"
#include "rzlibbase/settings.h"
#include "spfgui/controls/tab_control.h"

namespace main_ns {
class T_Base;
}  // namespace main_ns

namespace spfgui_ns {

// The options of the run-time gadgets (SetTextEx's index with a null text
// for the tab gadget, SetOptionRecord's option for the group container).
constexpr int32_t kOptionMaxWidth = 1000;
constexpr int32_t kOptionMaxHeight = 1001;
constexpr int32_t kOptionMaxSize = 1002;
constexpr int32_t kOptionMinWidth = 1003;
constexpr int32_t kOptionMinHeight = 1004;
constexpr int32_t kOptionAlignment = 1005;
constexpr int32_t kOptionMargins = 1006;

// The section of the application's settings with the remembered pages.
constexpr const char kTabStateSection[] = "SupportTabGadget";

class T_TabGadget final : public main_ns::T_Gui {
 public:
  static constexpr int32_t kMaxPages = 16;

  // `flags`: 1 tabs at the bottom, 2 at the right, 4 flat buttons,
  // 8 vertical, 16 buttons.
  T_TabGadget(main_ns::T_Base* base, int32_t flags);
  // Saves the state, then releases the pages still held.
  virtual ~T_TabGadget();

  void Dispose() override;
  HWND GetHwnd() override;
  // A page beyond the sixteenth is refused and disposed.
  bool AddChild(main_ns::T_GuiHolder child, int32_t flags) override;
  bool SetTextEx(const char* text, int32_t index, int32_t code_page) override;
  bool SetImage(void* image, int32_t index) override;
  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return &tabs_; }
  void Select(int32_t index) override;
  void SetStateName(const char* name) override;
  bool LoadState() override;
  bool SaveState() override;
  void NotifyTree1(int32_t value, bool flag) override;
  void NotifyTree2() override;
  void NotifyTree3() override;
  virtual void SetEnabled(bool enabled);

  int32_t PageCount() const { return page_count_; }
  int32_t CurrentPage() const { return current_; }
  main_ns::T_Gui* Page(int32_t index) const { return index >= 0 && index < page_count_ ? pages_[index].gadget : nullptr; }
  intui_gui::IDC_TabGroup& Tabs() { return tabs_; }

 private:
  struct PageEntry {
    main_ns::T_Gui* gadget;
    bool owned;
  };
  static bool OnTabNotify(uint64_t self, intui_gui::IDC_EntryEvent* event);
  IDC_AutoSPtr<main_ns::T_SettingsSection> TabStateSection() const;
  // Shows the page (clamped); nothing without pages.
  void ShowPage(int32_t index);
  // ShowPage, and the tab header follows.
  void SelectAndMark(int32_t index);
  void ReleasePages();
  template <class Work>
  void EveryPage(Work work) {
    for (int32_t i = 0; i < page_count_; ++i) work(pages_[i].gadget);
  }
  // Takes the shown page out of the tab control.
  void HideCurrent();

  main_ns::T_Base* base_;  // not owned
  intui_gui::IDC_TabGroup tabs_;
  PageEntry pages_[kMaxPages] = {};
  int32_t page_count_ = 0;
  int32_t current_ = -1;
  std::string state_name_;
  bool enabled_ = true;
};

class T_GroupContainer final : public main_ns::T_Gui {
 public:
  T_GroupContainer();
  virtual ~T_GroupContainer();

  void Dispose() override;
  bool AddChild(main_ns::T_GuiHolder child, int32_t flags) override;
  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return &group_; }
  void RemoveAll() override;
  bool LoadState() override;
  bool SaveState() override;
  void SetStateName(const char* name) override;
  void NotifyTree1(int32_t value, bool flag) override;
  void NotifyTree2() override;
  // The options above; option 1006 reads four int32 (left, top, right,
  // bottom) from `record`. Other options change nothing. Answers true.
  virtual bool SetOptionRecord(const void* record, int32_t option);
  virtual void SetEnabled(bool enabled);

  int32_t ChildCount() const;
  intui_gui::IDC_Group& Group() { return group_; }

 private:
  struct ChildNode : T_ListNode, intui_gui::IDC_DefaultPoolObject {
    main_ns::T_Gui* gadget;
  };
  template <class Work>
  void EveryChild(Work work) {
    for (T_ListNode* node = children_.Next(nullptr); node != nullptr; node = children_.Next(node))
      work(static_cast<ChildNode*>(node)->gadget);
  }

  intui_gui::IDC_Group group_;
  T_List children_;
  bool enabled_ = true;
};

// Made in the library's pool; empty when there is no memory.
T_ObjectHolder<T_TabGadget> NewTabGadget(main_ns::T_Base* base, int32_t flags);
T_ObjectHolder<T_GroupContainer> NewGroupContainer();

// A page's or child's layout part, which may be the GUI-object library's
// widget: asked through the border's guard, null when it raised.
intui_gui::IDC_GuiInterface* LayoutPartOf(main_ns::T_Gui* widget);
// Disposes of such a widget through the border's guard; one that raised
// counts as disposed.
void DisposeWidget(main_ns::T_Gui* widget);

}  // namespace spfgui_ns

#endif  // SPFGUI_SRC_RUN_TIME_PANEL_H_
