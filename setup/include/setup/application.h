// The object that stands for the running setup.
//
// The driver makes it first and disposes it last. It holds the main window
// and the run's one-time notices; pages, windows, requesters and the jobs
// that ask the user take it for the main window, the window title and a
// progress window.
//
// The variables (variables.h) and the job list (jobs.h) are not its members:
// both are process-wide tables of the setup's one thread, reached directly.
// Making the object makes the variables and disposing it frees both, so
// their life is the run's; code that only reads or changes them needs no
// SetupApplication, and a function that takes one without using it is an
// older signature, not a sign that the tables live here.
#ifndef SETUP_APPLICATION_H_
#define SETUP_APPLICATION_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "base/objectholder.h"
#include "gui/gadget.h"
#include "gui/gui_interface.h"

namespace setup_ns {

// The interface's operations without a use in this program, by their place
// in its table (18 to 83). The last three have default bodies.
#define SETUP_APPLICATION_RESERVED(X)                                                                   \
  X(18) X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31) X(32) X(33) \
  X(34) X(35) X(36) X(37) X(38) X(39) X(40) X(41) X(42) X(43) X(44) X(45) X(46) X(47) X(48) X(49) \
  X(50) X(51) X(52) X(53) X(54) X(55) X(56) X(57) X(58) X(59) X(60) X(61) X(62) X(63) X(64) X(65) \
  X(66) X(67) X(68) X(69) X(70) X(71) X(72) X(73) X(74) X(75) X(76) X(77) X(78) X(79) X(80)

// The application-facing interface of the toolkit classes (pages,
// requesters, the progress window): 83 operations in a fixed order, the
// first the destroying destructor.
class ApplicationInterface {
 public:
  ApplicationInterface() = default;
  ApplicationInterface(const ApplicationInterface&) = delete;
  ApplicationInterface& operator=(const ApplicationInterface&) = delete;

  virtual ~ApplicationInterface() = default;
  virtual void Dispose() = 0;
  // The main window's native window; null without one.
  virtual HWND MainWindowHandle() = 0;
  virtual int64_t Reserved4() = 0;
  virtual main_ns::T_GuiHolder Reserved5() = 0;
  virtual main_ns::T_Gui* GetMainWindow() = 0;
  // Takes the window over; the one held before is disposed.
  virtual void SetMainWindow(main_ns::T_GuiHolder window) = 0;
  virtual main_ns::T_Gui* CurrentMainWindow() = 0;
  // The caption of requesters and progress windows: at most 62 bytes of
  // UTF-8 (whole characters) and a terminator, within `size`.
  virtual bool GetWindowTitle(char* buffer, size_t size) = 0;
  // A new progress window owned by the caller.
  virtual main_ns::T_GuiHolder NewProgressWindow() = 0;
  virtual main_ns::T_GuiHolder Reserved11() = 0;
  // Disposes the given object.
  virtual void ReleaseHolder(main_ns::T_GuiHolder object) = 0;
  virtual uint8_t GetByteSetting() = 0;
  virtual void SetByteSetting(uint8_t value) = 0;
  virtual main_ns::T_GuiHolder Reserved15() = 0;
  virtual int32_t Reserved16() = 0;
  virtual int32_t Reserved17() = 0;
#define SETUP_APPLICATION_ABSTRACT(n) virtual int64_t Reserved##n() = 0;
  SETUP_APPLICATION_RESERVED(SETUP_APPLICATION_ABSTRACT)
#undef SETUP_APPLICATION_ABSTRACT
  virtual int64_t Reserved81() { return 0; }
  virtual int64_t Reserved82() { return 0; }
  virtual void Reserved83() {}
};

class SetupApplication final : public ApplicationInterface, public intui_gui::IDC_DefaultPoolObject {
 public:
  SetupApplication() = default;
  ~SetupApplication() override = default;

  // Frees the process-wide job list and variables, then the object.
  void Dispose() override;
  HWND MainWindowHandle() override;
  int64_t Reserved4() override { return 0; }
  main_ns::T_GuiHolder Reserved5() override { return {}; }
  main_ns::T_Gui* GetMainWindow() override { return main_window_.Get(); }
  void SetMainWindow(main_ns::T_GuiHolder window) override;
  main_ns::T_Gui* CurrentMainWindow() override { return main_window_.Get(); }
  bool GetWindowTitle(char* buffer, size_t size) override;
  main_ns::T_GuiHolder NewProgressWindow() override;
  main_ns::T_GuiHolder Reserved11() override { return {}; }
  void ReleaseHolder(main_ns::T_GuiHolder object) override { object.Release(); }
  uint8_t GetByteSetting() override { return byte_setting_; }
  void SetByteSetting(uint8_t value) override { byte_setting_ = value; }
  main_ns::T_GuiHolder Reserved15() override { return {}; }
  int32_t Reserved16() override { return -1; }
  int32_t Reserved17() override { return -1; }
#define SETUP_APPLICATION_DEFAULT(n) \
  int64_t Reserved##n() override { return 0; }
  SETUP_APPLICATION_RESERVED(SETUP_APPLICATION_DEFAULT)
#undef SETUP_APPLICATION_DEFAULT

  // True the first time in the run: the notice on write-protected files is
  // shown once, however many such files the copy jobs meet.
  bool FirstWriteProtectNotice() {
    const bool first = !write_protect_noticed_;
    write_protect_noticed_ = true;
    return first;
  }

 private:
  main_ns::T_GuiHolder main_window_;
  uint8_t byte_setting_ = 0;
  bool write_protect_noticed_ = false;
};

using SetupApplicationHolder = T_ObjectHolder<SetupApplication>;

// Makes the process-wide variables, then the object from the default pool;
// an empty holder when memory is exhausted.
SetupApplicationHolder NewSetupApplication();

}  // namespace setup_ns

#endif  // SETUP_APPLICATION_H_
