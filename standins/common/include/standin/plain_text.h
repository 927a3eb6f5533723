// Splitting scripts into words and lines, and reading a whole file, without
// the runtime's streams: a stand-in library is loaded and freed by its hosts
// as often as the product's own, and the streams' locale takes a TLS index
// and a thread record of the threading library that no unload gives back
// (see base/runtime/module_runtime.cc).
#ifndef STANDIN_PLAIN_TEXT_H
#define STANDIN_PLAIN_TEXT_H

#include <windows.h>

#include <string>
#include <vector>

namespace standin_text {

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The words of the text between blanks.
inline std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !IsBlank(text[at])) ++at;
    if (at > start) words.push_back(text.substr(start, at - start));
  }
  return words;
}

// The pieces of the text between separators; a separator at the very end
// starts no further piece.
inline std::vector<std::string> Pieces(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// The file's bytes; false when it cannot be opened or read.
inline bool ReadWholeFile(const std::string& path, std::string* content) {
  struct Opened {
    HANDLE handle;
    ~Opened() {
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
  } file{CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) return false;
  std::string read;
  char block[4096];
  DWORD got = 0;
  bool ok;
  while ((ok = ReadFile(file.handle, block, sizeof(block), &got, nullptr) != FALSE) && got > 0) read.append(block, got);
  if (!ok) return false;
  *content = std::move(read);
  return true;
}

}  // namespace standin_text

#endif  // STANDIN_PLAIN_TEXT_H
