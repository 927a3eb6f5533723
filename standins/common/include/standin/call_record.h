// A stand-in's record of the calls it was asked: the log lines (also
// appended to a file when one is named, so that a test can read the log of
// a child process), and the failures a test asked for. The owner holds its
// own lock around every use.
#ifndef STANDIN_CALL_RECORD_H
#define STANDIN_CALL_RECORD_H

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace standin_bytes {

class T_CallRecord {
 public:
  // The log file named by the environment variable, when it is set.
  void UseFileOf(const char* variable) {
    char path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA(variable, path, sizeof(path));
    if (length > 0 && length < sizeof(path)) file_.assign(path, length);
  }

  void Add(const std::string& line) {
    lines_.push_back(line);
    if (file_.empty()) return;
    if (FILE* file = fopen(file_.c_str(), "ab")) {
      fprintf(file, "%s\n", line.c_str());
      fclose(file);
    }
  }
  void Clear() { lines_.clear(); }

  // The log as text, a line each, into the buffer when it holds it whole;
  // answers the size it needs with its terminator.
  int32_t Read(char* buffer, int32_t size) const {
    std::string text;
    for (const std::string& line : lines_) text += line + "\n";
    const int32_t needed = static_cast<int32_t>(text.size() + 1);
    if (buffer && size >= needed) memcpy(buffer, text.c_str(), needed);
    return needed;
  }

  // The next `count` calls of the named step fail.
  void Fail(const char* name, int32_t count) { failures_[name] = count; }
  // True when a test asked this step to fail, counting the failure down.
  bool Failing(const char* name) {
    auto it = failures_.find(name);
    if (it == failures_.end() || it->second <= 0) return false;
    --it->second;
    return true;
  }

 private:
  std::vector<std::string> lines_;
  std::string file_;
  std::map<std::string, int32_t> failures_;
};

}  // namespace standin_bytes

#endif  // STANDIN_CALL_RECORD_H
