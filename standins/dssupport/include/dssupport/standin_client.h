// Test-side access to the stand-in support library: where its variants are,
// its test controls, and readers for its call log.
//
// A log line is the call's name, then words: handles ("h1", "g1"),
// "key=value" fields, a record as "rec=<hex bytes>", and the answer after
// "->". For example:
//   Ql_SetV_iai key=4 value=2 size=4
//   Ql_SetRenderInput_ha h1 rec=0000... -> 1
#ifndef DSSUPPORT_STANDIN_CLIENT_H
#define DSSUPPORT_STANDIN_CLIENT_H

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace dssupport_standin {

// The Windows form of a path of this build (Wine shows the Unix root as Z:).
inline std::string WindowsPath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

// The folder of a variant ("good", "underscore", "version2", "no-required",
// "no-optional") and the library file in it.
inline std::string VariantFolder(const char* variant) {
  return WindowsPath(std::string(DSSUPPORT_STANDIN_DIR) + "/" + variant);
}
inline std::string VariantPath(const char* variant) { return VariantFolder(variant) + "\\Mirelanta40DsSupport.dll"; }

// The non-empty lines of a stand-in's log, read through its reader (asked
// with a null buffer for the size, then with one).
inline std::vector<std::string> ReadLogLines(int32_t (*readLog)(char*, int32_t)) {
  std::vector<std::string> lines;
  if (!readLog) return lines;
  std::string text(static_cast<size_t>(readLog(nullptr, 0)), '\0');
  readLog(&text[0], static_cast<int32_t>(text.size()));
  std::istringstream stream(text.c_str());
  std::string line;
  while (std::getline(stream, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The controls of one loaded copy of the stand-in.
class Controls {
 public:
  explicit Controls(HMODULE module) {
    if (!module) return;
    readLog_ = reinterpret_cast<ReadLogFn>(reinterpret_cast<void*>(GetProcAddress(module, "DsStandin_ReadLog")));
    clearLog_ = reinterpret_cast<VoidFn>(reinterpret_cast<void*>(GetProcAddress(module, "DsStandin_ClearLog")));
    setScript_ =
        reinterpret_cast<ScriptFn>(reinterpret_cast<void*>(GetProcAddress(module, "DsStandin_SetEditScript")));
    setHook_ = reinterpret_cast<HookFn>(reinterpret_cast<void*>(GetProcAddress(module, "DsStandin_SetEditHook")));
    fail_ = reinterpret_cast<FailFn>(reinterpret_cast<void*>(GetProcAddress(module, "DsStandin_FailCalls")));
    setting_ = reinterpret_cast<SettingFn>(reinterpret_cast<void*>(GetProcAddress(module, "DsStandin_Setting")));
    projectFlags_ =
        reinterpret_cast<FlagsFn>(reinterpret_cast<void*>(GetProcAddress(module, "DsStandin_SetProjectFlags")));
  }
  // The copy that the process has loaded under the library's file name.
  static Controls Loaded() { return Controls(GetModuleHandleA("Mirelanta40DsSupport.dll")); }

  bool valid() const { return readLog_ && clearLog_ && setScript_ && setHook_ && fail_ && setting_ && projectFlags_; }

  std::vector<std::string> Log() const { return ReadLogLines(readLog_); }
  void ClearLog() const { clearLog_(); }
  void SetEditScript(const char* script) const { setScript_(script); }
  void SetEditHook(void (*hook)(void*), void* context) const { setHook_(hook, context); }
  void FailCalls(const char* name, int32_t count) const { fail_(name, count); }
  int32_t Setting(int32_t key) const { return setting_(key); }
  // The two flag words of the project information the library reports.
  void SetProjectFlags(int32_t flags, int32_t flags2) const { projectFlags_(flags, flags2); }

 private:
  using ReadLogFn = int32_t (*)(char*, int32_t);
  using VoidFn = void (*)();
  using ScriptFn = void (*)(const char*);
  using HookFn = void (*)(void (*)(void*), void*);
  using FailFn = void (*)(const char*, int32_t);
  using SettingFn = int32_t (*)(int32_t);
  using FlagsFn = void (*)(int32_t, int32_t);
  ReadLogFn readLog_ = nullptr;
  VoidFn clearLog_ = nullptr;
  ScriptFn setScript_ = nullptr;
  HookFn setHook_ = nullptr;
  FailFn fail_ = nullptr;
  SettingFn setting_ = nullptr;
  FlagsFn projectFlags_ = nullptr;
};

// The first word of a log line: the call's name.
inline std::string CallName(const std::string& line) { return line.substr(0, line.find(' ')); }

// The names of the calls of a log, in order.
inline std::vector<std::string> CallNames(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const std::string& line : lines) names.push_back(CallName(line));
  return names;
}

// The lines of one call.
inline std::vector<std::string> LinesOf(const std::vector<std::string>& lines, const std::string& name) {
  std::vector<std::string> found;
  for (const std::string& line : lines)
    if (CallName(line) == name) found.push_back(line);
  return found;
}

// The value of "key=value" in a line; empty when the line has none.
inline std::string Field(const std::string& line, const std::string& key) {
  std::istringstream stream(line);
  std::string word;
  while (stream >> word)
    if (word.compare(0, key.size() + 1, key + "=") == 0) return word.substr(key.size() + 1);
  return std::string();
}

// The answer after "->"; empty when the line has none.
inline std::string Answer(const std::string& line) {
  const size_t arrow = line.find(" -> ");
  if (arrow == std::string::npos) return std::string();
  const std::string rest = line.substr(arrow + 4);
  return rest.substr(0, rest.find(' '));
}

inline std::vector<uint8_t> HexBytes(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  return bytes;
}

// The record logged with a line ("rec="), as the record type; zeros when the
// line has none or it is short.
template <class Record>
Record RecordOf(const std::string& line) {
  Record record;
  memset(&record, 0, sizeof(record));
  const std::vector<uint8_t> bytes = HexBytes(Field(line, "rec"));
  memcpy(&record, bytes.data(), bytes.size() < sizeof(record) ? bytes.size() : sizeof(record));
  return record;
}

// An edit hook (the script step "hook") that faults inside the dialog, as a
// broken dialog could.
inline void FaultingHook(void*) { *static_cast<volatile int*>(nullptr) = 1; }

// The stand-in renders the inverse of its input 0: the hex of the first
// `count` bytes it writes for a row of those bytes.
inline std::string InvertedHex(const uint8_t* row, int count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < count; ++i) {
    const uint8_t inverted = static_cast<uint8_t>(255 - row[i]);
    text += kDigits[inverted >> 4];
    text += kDigits[inverted & 15];
  }
  return text;
}

}  // namespace dssupport_standin

#endif  // DSSUPPORT_STANDIN_CLIENT_H
