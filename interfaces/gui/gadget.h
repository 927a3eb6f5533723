// The application-level gadget: the type that the setup's pages, requesters
// and progress displays are made of and that crosses library borders. Its
// 47 operations keep their declaration order (other modules, some built by
// Microsoft's C++ compiler, call them through the table); most have harmless
// defaults, so that a concrete gadget overrides only what it needs.
//
// A gadget shown on screen derives from T_Gui first and intui_gui::IDC_Group
// second; GetGuiInterface answers that group part, through which the gadget
// is placed into a window's layout tree. Gadgets come from the default pool
// and are handed out in a T_ObjectHolder; releasing the holder disposes the
// gadget.
#ifndef GUI_GADGET_H_
#define GUI_GADGET_H_

#include <windows.h>

#include <cstdint>

#include "base/objectholder.h"
#include "gui/gui_interface.h"

namespace main_ns {

class T_Gui;
using T_GuiHolder = T_ObjectHolder<T_Gui>;

class T_Gui : public intui_gui::IDC_DefaultPoolObject {
 public:
  T_Gui() = default;
  T_Gui(const T_Gui&) = delete;
  T_Gui& operator=(const T_Gui&) = delete;

  // Slot 0, where that compiler puts its one destructor slot: with bit 0 of
  // `flags` the gadget is disposed; without it there is nothing to undo, as
  // T_Gui has no fields. Answers the gadget.
  virtual void* DeletingDestructor(uint32_t flags);
  // Destroys the gadget and gives its memory back to the default pool.
  virtual void Dispose() = 0;
  virtual HWND GetHwnd();
  virtual bool Run();
  virtual void Close();
  // Takes the child over; a refused child is released before the answer.
  virtual bool AddChild(T_GuiHolder child, int32_t position);
  virtual T_Gui* GetChild(int32_t position);
  virtual bool SetText(const char* text, int32_t index);
  virtual bool SetTextEx(const char* text, int32_t index, int32_t code_page);
  // Sets an image on part `index` of the gadget (a negative index: the last).
  virtual bool SetImage(void* image, int32_t index);
  // Removes and disposes every child.
  virtual void RemoveAll();
  virtual int64_t Reserved11();
  virtual void Reserved12();
  // Below -0.01 hides a progress bar.
  virtual bool SetProgress(double fraction);
  virtual void SetCancelable(bool cancelable);
  virtual void SetOption2(bool option);
  virtual bool WasCancelled();
  // Not WasCancelled.
  virtual bool IsConfirmed();
  // The layout part; null for a gadget without one (requesters).
  virtual intui_gui::IDC_GuiInterface* GetGuiInterface();
  virtual void SetOption3(bool option);
  // WasCancelled.
  virtual bool GetState();
  virtual void SetOption(int32_t option);
  virtual int32_t Reserved22();
  // Shows child `index` (pages of a tab gadget).
  virtual void Select(int32_t index);
  virtual void Reserved24();
  // The gadget whose window becomes the parent of this gadget's window.
  virtual void SetOwner(T_Gui* owner);
  virtual bool Reserved26();
  // SetTextEx with index 0.
  virtual bool SetTitle(const char* text, int32_t code_page);
  // Reserved in this program; the panels library keeps its state here.
  virtual bool LoadState();
  virtual bool SaveState();
  virtual void Finish();
  virtual void Cancel();
  virtual void Reserved32();
  // Opens a window now when its opening is pending (the progress window).
  virtual void ShowNow();
  virtual bool Command(int32_t command);
  // The name under which LoadState and SaveState keep the gadget's state.
  virtual void SetStateName(const char* name);
  virtual bool Reserved36();
  virtual bool Reserved37();
  // Shows button `index` with the text, or hides it for a null text.
  virtual bool SetButton(int32_t index, const char* text, int32_t code_page);
  // -1: none.
  virtual int32_t GetPressedButton();
  virtual void Reserved40();
  virtual void Reserved41();
  // Takes the gadget over; the default releases it and answers false.
  virtual bool Adopt(T_GuiHolder gadget);
  // Three notifications passed down a gadget tree.
  virtual void NotifyTree1(int32_t value, bool flag);
  virtual void NotifyTree2();
  virtual void NotifyTree3();
  virtual void Reserved46();

  // The names the panels library and the setup's pages use.
  bool Show() { return Run(); }
  void Hide() { Close(); }
  bool Wait() { return WasCancelled(); }
  bool IsFinished() { return GetState(); }
  // An editor writes what it holds back to its model.
  void Commit() { Finish(); }

  // GetGuiInterface that accepts a null gadget.
  static intui_gui::IDC_GuiInterface* GuiInterfaceOf(T_Gui* gadget) {
    return gadget != nullptr ? gadget->GetGuiInterface() : nullptr;
  }

 protected:
  // Gadgets go by Dispose.
  ~T_Gui() = default;
};

// Makes a gadget of class G in the default pool; an empty holder when the
// pool has no memory.
template <class G, class... Args>
T_ObjectHolder<G> MakeGadget(Args&&... args) {
  return T_ObjectHolder<G>(new G(static_cast<Args&&>(args)...));
}

}  // namespace main_ns

#endif  // GUI_GADGET_H_
