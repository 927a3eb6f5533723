// The program stand-in of the setup's tests: copies of the recorder under
// the names the setup starts, and the log in which each copy notes its start
// ("start|<own path>|<current folder>|<command line>") and its end
// ("end|<own path>").
#ifndef SETUP_SRC_RECORDER_TEST_UTIL_H_
#define SETUP_SRC_RECORDER_TEST_UTIL_H_

#include <windows.h>

#include <string>
#include <vector>

#include "base/testing/test_tree.h"
#include "base/testing/time_limits.h"

namespace setup_ns {

class RecorderLog {
 public:
  explicit RecorderLog(const TestTree& tree) : tree_(tree) {
    SetEnvironmentVariableA("PROCESS_RECORDER_LOG", tree_.Path("recorded.txt").c_str());
  }
  ~RecorderLog() {
    for (const char* name : {"PROCESS_RECORDER_LOG", "PROCESS_RECORDER_SLEEP_MS", "PROCESS_RECORDER_WINDOW",
                             "PROCESS_RECORDER_CHILD"})
      SetEnvironmentVariableA(name, nullptr);
  }
  RecorderLog(const RecorderLog&) = delete;
  RecorderLog& operator=(const RecorderLog&) = delete;

  // A copy of the recorder at the tree's relative path (folders made).
  std::string Install(const std::string& relative) const {
    const std::string path = tree_.Write(relative, "");
    CopyFileA(SETUP_PROCESS_RECORDER_PATH, path.c_str(), FALSE);
    return path;
  }
  // How the next started copies behave (their children inherit it).
  static void Script(const char* name, const std::string& value) {
    SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    if (!tree_.Exists("recorded.txt")) return lines;
    const std::string text = tree_.Read("recorded.txt");
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
  // Waits up to `milliseconds` for a line that holds `part`.
  bool WaitFor(const std::string& part, DWORD milliseconds = test_limits::kAnswerMs) const {
    for (DWORD waited = 0;; waited += 50) {
      for (const std::string& line : Lines())
        if (line.find(part) != std::string::npos) return true;
      if (waited >= milliseconds) return false;
      Sleep(50);
    }
  }

 private:
  const TestTree& tree_;
};

}  // namespace setup_ns

#endif  // SETUP_SRC_RECORDER_TEST_UTIL_H_
