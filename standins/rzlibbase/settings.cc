// The stand-in's settings store: an INI file, so that a second process sees
// what the first wrote. RZLIBBASE_SETTINGS names the file; without it the
// file is "rzlibbase-settings.ini" in the current folder. Every read and
// write goes to the companion's call trace; the scripted failure
// "base.OpenSettingsSection" makes the base answer no section.
#include "rzlibbase/settings_controls.h"

#include <windows.h>

#include <map>
#include <string>
#include <utility>

#include "trace_format.h"
#include "veltratandem/tandem_controls.h"

namespace {

using standin_trace::Format;

// The profile functions need a full path, or they look in the Windows folder.
std::string SettingsFile() {
  char named[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableA("RZLIBBASE_SETTINGS", named, sizeof(named));
  const char* file = (length > 0 && length < sizeof(named)) ? named : "rzlibbase-settings.ini";
  char full[MAX_PATH] = {};
  const DWORD full_length = GetFullPathNameA(file, sizeof(full), full, nullptr);
  return (full_length > 0 && full_length < sizeof(full)) ? std::string(full) : std::string(file);
}

std::map<std::pair<int32_t, int32_t>, bool> g_capabilities;

class Section final : public main_ns::T_SettingsSection {
 public:
  explicit Section(const char* name) : name_(name), file_(SettingsFile()) {}

  void Release() override { delete this; }

  int32_t ReadInt(const char* key, int32_t default_value) override {
    if (key == nullptr) return default_value;
    const UINT value =
        GetPrivateProfileIntA(name_.c_str(), key, static_cast<INT>(default_value), file_.c_str());
    const int32_t answer = static_cast<int32_t>(value);
    VeltraTandem_Trace(Format("settings.ReadInt %s \"%s\" -> %d", name_.c_str(), key, answer).c_str());
    return answer;
  }

  bool WriteInt(const char* key, int32_t value) override {
    if (key == nullptr) return false;
    VeltraTandem_Trace(Format("settings.WriteInt %s \"%s\" %d", name_.c_str(), key, value).c_str());
    return WritePrivateProfileStringA(name_.c_str(), key, std::to_string(value).c_str(), file_.c_str()) != 0;
  }

 private:
  std::string name_;
  std::string file_;
};

}  // namespace

namespace main_ns {

RZLIBBASE_API IDC_AutoSPtr<T_SettingsSection> OpenSettingsSection(T_Base* base, const char* name) {
  if (base == nullptr || name == nullptr || VeltraTandem_TakeFailure("base.OpenSettingsSection") != 0)
    return IDC_AutoSPtr<T_SettingsSection>();
  return IDC_AutoSPtr<T_SettingsSection>(new Section(name));
}

}  // namespace main_ns

namespace main_ns {

RZLIBBASE_API bool QueryCapability(T_Base* base, int32_t what, int32_t detail) {
  const auto it = g_capabilities.find({what, detail});
  const bool answer = base != nullptr && (it == g_capabilities.end() || it->second);
  VeltraTandem_Trace(Format("base.QueryCapability %d %d -> %d", what, detail, answer ? 1 : 0).c_str());
  return answer;
}

}  // namespace main_ns

extern "C" RZLIBBASE_API void RzLibBase_SetCapability(int32_t what, int32_t detail, int answer) {
  g_capabilities[{what, detail}] = answer != 0;
}
