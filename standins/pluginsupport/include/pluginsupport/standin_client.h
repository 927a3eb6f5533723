// Test-side access to the stand-in Premiere support library: where its
// variants are, its test controls, and readers for its call log.
//
// A log line is the call's name, the object ("o1") or project ("p2"), then
// "key=value" words, a record as "rec=<hex bytes>" and an answer after "->";
// a logged text comes last as "text=..." with "\n" and "\a" escaped:
//   Render o1 rec=0000...
//   NewProject o1 arg=0 -> p2
//   Printf o1 text=Filter-Render: <0x2>\n Time=...
// The line readers of the other stand-in's client serve this log too.
#ifndef PLUGINSUPPORT_STANDIN_CLIENT_H
#define PLUGINSUPPORT_STANDIN_CLIENT_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dssupport/standin_client.h"

namespace pluginsupport_standin {

using dssupport_standin::Answer;
using dssupport_standin::CallName;
using dssupport_standin::CallNames;
using dssupport_standin::Field;
using dssupport_standin::HexBytes;
using dssupport_standin::LinesOf;
using dssupport_standin::RecordOf;
using dssupport_standin::WindowsPath;

constexpr char kLibraryFile[] = "Mirelanta40PluginSupport.dll";

// The folder of a variant ("good", "version5", "planted", "no-new") and the
// library file in it.
inline std::string VariantFolder(const char* variant) {
  return WindowsPath(std::string(PLUGINSUPPORT_STANDIN_DIR) + "/" + variant);
}
inline std::string VariantPath(const char* variant) { return VariantFolder(variant) + "\\" + kLibraryFile; }

// The logged text of a line: everything after "text=".
inline std::string TextOf(const std::string& line) {
  const size_t at = line.find(" text=");
  return at == std::string::npos ? std::string() : line.substr(at + 6);
}

class Controls {
 public:
  explicit Controls(HMODULE module) {
    if (!module) return;
    readLog_ = Proc<ReadLogFn>(module, "PsStandin_ReadLog");
    clearLog_ = Proc<VoidFn>(module, "PsStandin_ClearLog");
    setScript_ = Proc<ScriptFn>(module, "PsStandin_SetEditScript");
    setHook_ = Proc<HookFn>(module, "PsStandin_SetEditHook");
    fail_ = Proc<FailFn>(module, "PsStandin_FailCalls");
    dialogOpen_ = Proc<OpenFn>(module, "PsStandin_SetDialogOpen");
    variant_ = Proc<VariantFn>(module, "PsStandin_Variant");
  }
  // The copy that the process has loaded under the library's file name.
  static Controls Loaded() { return Controls(GetModuleHandleA(kLibraryFile)); }

  bool valid() const { return readLog_ && clearLog_ && setScript_ && setHook_ && fail_ && dialogOpen_ && variant_; }

  std::vector<std::string> Log() const { return dssupport_standin::ReadLogLines(readLog_); }
  void ClearLog() const { clearLog_(); }
  void SetEditScript(const char* script) const { setScript_(script); }
  void SetEditHook(void (*hook)(void*), void* context) const { setHook_(hook, context); }
  void FailCalls(const char* name, int32_t count) const { fail_(name, count); }
  void SetDialogOpen(bool open) const { dialogOpen_(open ? 1 : 0); }
  std::string Variant() const { return variant_ ? variant_() : ""; }

 private:
  template <class F>
  static F Proc(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
  using ReadLogFn = int32_t (*)(char*, int32_t);
  using VoidFn = void (*)();
  using ScriptFn = void (*)(const char*);
  using HookFn = void (*)(void (*)(void*), void*);
  using FailFn = void (*)(const char*, int32_t);
  using OpenFn = void (*)(int32_t);
  using VariantFn = const char* (*)();
  ReadLogFn readLog_ = nullptr;
  VoidFn clearLog_ = nullptr;
  ScriptFn setScript_ = nullptr;
  HookFn setHook_ = nullptr;
  FailFn fail_ = nullptr;
  OpenFn dialogOpen_ = nullptr;
  VariantFn variant_ = nullptr;
};

}  // namespace pluginsupport_standin

#endif  // PLUGINSUPPORT_STANDIN_CLIENT_H
