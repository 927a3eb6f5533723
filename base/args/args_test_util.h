// Helpers of the argument parser's tests: captured standard streams and
// slot rendering.
#ifndef BASE_ARGS_ARGS_TEST_UTIL_H_
#define BASE_ARGS_ARGS_TEST_UTIL_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Owns one Win32 handle.
class TestHandle {
 public:
  TestHandle() = default;
  explicit TestHandle(HANDLE handle) : handle_(handle) {}
  ~TestHandle() { Reset(); }
  TestHandle(const TestHandle&) = delete;
  TestHandle& operator=(const TestHandle&) = delete;
  HANDLE Get() const { return handle_; }
  HANDLE* Out() { return &handle_; }
  void Reset() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// Points one standard handle at a pipe while it lives; Take() restores the
// handle and answers what was written.
class StdCapture {
 public:
  explicit StdCapture(DWORD which) : which_(which), saved_(GetStdHandle(which)) {
    CreatePipe(read_.Out(), write_.Out(), nullptr, 1 << 16);
    SetStdHandle(which_, write_.Get());
  }
  ~StdCapture() { SetStdHandle(which_, saved_); }
  StdCapture(const StdCapture&) = delete;
  StdCapture& operator=(const StdCapture&) = delete;

  std::string Take() {
    SetStdHandle(which_, saved_);
    write_.Reset();
    std::string text;
    char buffer[4096];
    DWORD got;
    while (ReadFile(read_.Get(), buffer, sizeof(buffer), &got, nullptr) && got != 0) {
      text.append(buffer, got);
    }
    return text;
  }

 private:
  DWORD which_;
  HANDLE saved_;
  TestHandle read_;
  TestHandle write_;
};

// One slot as text, by kind: 't' a text ("-" for null), 'i' the integer, 'n' the
// number it points at ("-" for null), 'm' the /M list as "{a}{b}".
inline std::string RenderSlot(char kind, int64_t slot) {
  switch (kind) {
    case 't':
      return slot ? std::string(reinterpret_cast<const char*>(slot)) : "-";
    case 'i':
      return std::to_string(slot);
    case 'n':
      return slot ? std::to_string(*reinterpret_cast<const int64_t*>(slot)) : "-";
    case 'm': {
      if (slot == 0) return "-";
      std::string text;
      for (auto* p = reinterpret_cast<const char* const*>(slot); *p; ++p) {
        text += "{" + std::string(*p) + "}";
      }
      return text;
    }
    default:
      return "?";
  }
}

inline std::vector<std::string> RenderSlots(const char* kinds, const int64_t* slots) {
  std::vector<std::string> texts;
  for (size_t i = 0; kinds[i]; ++i) texts.push_back(RenderSlot(kinds[i], slots[i]));
  return texts;
}

#endif  // BASE_ARGS_ARGS_TEST_UTIL_H_
