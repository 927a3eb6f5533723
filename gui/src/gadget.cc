/*
 * Supplies default bodies for the gadget operations, so that a derived gadget overrides just what
 * it supports. Plain queries answer null, false, 0 or -1, notifications do nothing, and operations
 * that receive a gadget dispose of it and refuse. A few defaults forward to other operations, so
 * overriding WasCancelled or SetTextEx also changes what those answer.
 */
#include "gui/gadget.h"

namespace main_ns {

// Without bit 0 nothing happens. With it Dispose may free the object, so the returned pointer is
// then only an address and must not be followed.
void* T_Gui::DeletingDestructor(uint32_t flags) {
  if (flags & 1) Dispose();
  return this;
}
HWND T_Gui::GetHwnd() { return nullptr; }
bool T_Gui::Run() { return false; }
void T_Gui::Close() {}
// A holder passed by value is destroyed by the caller in our build and by the
// callee in the other compiler's: the refusals empty it themselves, so the
// refused gadget is disposed once whichever side built the caller.
bool T_Gui::AddChild(T_GuiHolder child, [[maybe_unused]] int32_t position) {
  child.Release();
  return false;
}
T_Gui* T_Gui::GetChild([[maybe_unused]] int32_t position) { return nullptr; }
bool T_Gui::SetText([[maybe_unused]] const char* text, [[maybe_unused]] int32_t index) {
  return false;
}
bool T_Gui::SetTextEx([[maybe_unused]] const char* text, [[maybe_unused]] int32_t index,
                      [[maybe_unused]] int32_t code_page) {
  return false;
}
bool T_Gui::SetImage(void*, int32_t) { return false; }
void T_Gui::RemoveAll() {}
int64_t T_Gui::Reserved11() { return 0; }
void T_Gui::Reserved12() {}
bool T_Gui::SetProgress([[maybe_unused]] double fraction) { return false; }
void T_Gui::SetCancelable([[maybe_unused]] bool cancelable) {}
void T_Gui::SetOption2([[maybe_unused]] bool option) {}
bool T_Gui::WasCancelled() { return false; }
// Goes through the override: with the default WasCancelled this is true, and a gadget that reports
// a cancel turns it false.
bool T_Gui::IsConfirmed() { return !WasCancelled(); }
intui_gui::IDC_GuiInterface* T_Gui::GetGuiInterface() { return nullptr; }
void T_Gui::SetOption3([[maybe_unused]] bool option) {}
bool T_Gui::GetState() { return WasCancelled(); }
void T_Gui::SetOption([[maybe_unused]] int32_t option) {}
int32_t T_Gui::Reserved22() { return -1; }
void T_Gui::Select(int32_t) {}
void T_Gui::Reserved24() {}
void T_Gui::SetOwner([[maybe_unused]] T_Gui* owner) {}
bool T_Gui::Reserved26() { return false; }
// Index 0 is the main text, so a gadget that takes text through SetTextEx gets titles without
// overriding this.
bool T_Gui::SetTitle(const char* text, int32_t code_page) { return SetTextEx(text, 0, code_page); }
bool T_Gui::LoadState() { return false; }
bool T_Gui::SaveState() { return false; }
void T_Gui::Finish() {}
void T_Gui::Cancel() {}
void T_Gui::Reserved32() {}
void T_Gui::ShowNow() {}
bool T_Gui::Command([[maybe_unused]] int32_t command) { return false; }
void T_Gui::SetStateName(const char*) {}
bool T_Gui::Reserved36() { return false; }
bool T_Gui::Reserved37() { return false; }
bool T_Gui::SetButton([[maybe_unused]] int32_t index, [[maybe_unused]] const char* text,
                      [[maybe_unused]] int32_t code_page) {
  return false;
}
int32_t T_Gui::GetPressedButton() { return -1; }
void T_Gui::Reserved40() {}
void T_Gui::Reserved41() {}
bool T_Gui::Adopt(T_GuiHolder gadget) {
  gadget.Release();
  return false;
}
void T_Gui::NotifyTree1(int32_t, bool) {}
void T_Gui::NotifyTree2() {}
void T_Gui::NotifyTree3() {}
void T_Gui::Reserved46() {}

}  // namespace main_ns
