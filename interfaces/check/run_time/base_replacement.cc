// The application base library (Mirelanta40rzLibBaseexp.dll) of the other
// side, with exactly the exports the product imports: a kickstart object
// that notes its calls, command handles kept per type, no settings and a
// dialog window that keeps its content.
#define RZLIBBASE_BUILDING
#include "ms_side.h"
#include "rzlibbase/commands.h"
#include "rzlibbase/dialog_window.h"
#include "rzlibbase/rzlibbase.h"
#include "rzlibbase/settings.h"

using ms_side::Trace;

extern "C" RZLIBBASE_API int32_t Slie(int32_t kind, int32_t key, int32_t value) {
  Trace("base.Slie", kind);
  Trace("base.Slie.key", key);
  Trace("base.Slie.value", value);
  return 0;
}

namespace main_ns {
namespace {

class Kickstart final : public T_Kickstart {
 public:
  void Release() override {
    Trace("kickstart.Release");
    delete this;
  }
  int32_t Run() override {
    Trace("kickstart.Run");
    return 0;
  }
  void SetVersionText(const char* text) override {
    Trace("kickstart.SetVersionText");
    Trace(text);
  }
  void SetStartValues(int32_t first, int32_t second) override {
    Trace("kickstart.SetStartValues", first);
    Trace("kickstart.SetStartValues.second", second);
  }
};

// Up to 16 handles per base and type.
struct Registered {
  T_Base* base;
  cmd_type type;
  T_CmdHandle* handle;
};
Registered g_registered[16];

class DialogWindow final : public T_DialogWindow {
 public:
  void Dispose() override {
    Trace("dialog.Dispose");
    if (content_ != nullptr) content_->Dispose();
    delete this;
  }
  // The content is kept; the holder, ended here by the compiler, holds
  // nothing then.
  bool AddChild(T_GuiHolder child, int32_t) override {
    Trace("dialog.AddChild");
    if (content_ != nullptr) content_->Dispose();
    content_ = child.Take();
    return content_ != nullptr;
  }
  T_Gui* GetChild(int32_t position) override { return position == 0 ? content_ : nullptr; }
  int32_t RunModal() override { return 0; }
  void SetParentWindow(HWND) override {}

 private:
  T_Gui* content_ = nullptr;
};

}  // namespace

// The base keeps the handle and ends the holder: the handle is released
// when its holder goes, here, at the end of the call.
RZLIBBASE_API void Append(T_Base* base, cmd_type type, IDC_AutoSPtr<T_CmdHandle> handle) {
  Trace("base.Append", type);
  for (Registered& entry : g_registered) {
    if (entry.handle != nullptr) continue;
    entry = Registered{base, type, handle.Detach()};
    return;
  }
}

RZLIBBASE_API IDC_AutoSPtr<T_CmdHandle> Remove(T_Base* base, cmd_type type, T_CmdHandle* handle) {
  Trace("base.Remove", type);
  for (Registered& entry : g_registered) {
    if (entry.handle != handle || entry.base != base || entry.type != type) continue;
    entry = Registered{};
    return IDC_AutoSPtr<T_CmdHandle>(handle);
  }
  return IDC_AutoSPtr<T_CmdHandle>();
}

RZLIBBASE_API IDC_AutoSPtr<T_Kickstart> NewKickstart1() {
  Trace("base.NewKickstart1");
  return IDC_AutoSPtr<T_Kickstart>(new Kickstart);
}

RZLIBBASE_API Veltra_Iterator MessageNode(T_Base*) { return nullptr; }
RZLIBBASE_API int32_t SendCommand(T_Base*, int32_t, Veltra_Iterator*) { return 0; }
RZLIBBASE_API bool CommandEnabled(T_Base*, int32_t) { return false; }
RZLIBBASE_API bool CommandKnown(T_Base*, int32_t) { return false; }
RZLIBBASE_API bool CommandChecked(T_Base*, int32_t) { return false; }
RZLIBBASE_API int32_t CommandText(T_Base*, int32_t, int32_t, char*, int32_t) { return 0; }
RZLIBBASE_API T_Image* CommandImage(T_Base*, int32_t, int32_t) { return nullptr; }
RZLIBBASE_API T_Image* ServiceImage(T_Base*, int32_t) { return nullptr; }
RZLIBBASE_API bool RunCommand(T_Base*, int32_t, int64_t) { return false; }
RZLIBBASE_API IDC_AutoSPtr<T_SettingsSection> OpenSettingsSection(T_Base*, const char*) {
  if (ms_side::Scripted("base.OpenSettingsSection")) ms_side::ThrowScripted("base.OpenSettingsSection");
  return IDC_AutoSPtr<T_SettingsSection>();
}
RZLIBBASE_API bool QueryCapability(T_Base*, int32_t, int32_t) { return false; }
RZLIBBASE_API T_ObjectHolder<T_DialogWindow> NewDialogWindow(T_Base* base) {
  return base != nullptr ? T_ObjectHolder<T_DialogWindow>(new DialogWindow) : T_ObjectHolder<T_DialogWindow>();
}
RZLIBBASE_API HWND DialogParentWindow(T_Base*) { return nullptr; }

}  // namespace main_ns
