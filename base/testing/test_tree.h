// A fresh folder under the temporary folder for one test, removed with all it
// holds at the end (read-only files included; links are removed, never
// entered).
#ifndef BASE_TESTING_TEST_TREE_H
#define BASE_TESTING_TEST_TREE_H

#include <windows.h>

#include <string>

#include "base/handles.h"

class TestTree {
 public:
  TestTree() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    static unsigned serial = 0;
    for (;;) {
      root_ = std::string(temp) + "basetest-" + std::to_string(GetCurrentProcessId()) +
              "-" + std::to_string(++serial);
      if (CreateDirectoryA(root_.c_str(), nullptr)) break;
    }
  }
  ~TestTree() { RemoveAll(root_); }
  TestTree(const TestTree&) = delete;
  TestTree& operator=(const TestTree&) = delete;

  const std::string& root() const { return root_; }
  // The root joined with a relative path ("" gives the root).
  std::string Path(const std::string& relative) const {
    return relative.empty() ? root_ : root_ + "\\" + relative;
  }
  // Writes a file (binary), making its folders first.
  std::string Write(const std::string& relative, const std::string& bytes) const {
    std::string path = Path(relative);
    MakeParents(path);
    T_FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return path;
  }
  std::string MakeDir(const std::string& relative) const {
    std::string path = Path(relative) + "\\";
    MakeParents(path);
    return Path(relative);
  }
  bool Exists(const std::string& relative) const {
    return GetFileAttributesA(Path(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  std::string Read(const std::string& relative) const {
    std::string bytes;
    T_FileHandle file(CreateFileA(Path(relative).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.valid()) return "<missing>";
    char block[4096];
    DWORD got = 0;
    while (ReadFile(file.get(), block, sizeof(block), &got, nullptr) && got > 0) {
      bytes.append(block, got);
    }
    return bytes;
  }

 private:
  static void MakeParents(const std::string& path) {
    for (size_t at = path.find('\\', 3); at != std::string::npos;
         at = path.find('\\', at + 1)) {
      CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    }
  }
  static void RemoveAll(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      DeleteFileA(path.c_str());
      return;
    }
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      WIN32_FIND_DATAA data;
      T_FindHandle search(FindFirstFileA((path + "\\*").c_str(), &data));
      if (search.valid()) {
        do {
          std::string name = data.cFileName;
          if (name != "." && name != "..") RemoveAll(path + "\\" + name);
        } while (FindNextFileA(search.get(), &data));
      }
    }
    // A helper process that the system started with this folder as its
    // current folder (Wine's menu builder after a shortcut was saved) may
    // hold it a moment longer.
    for (int tries = 0; !RemoveDirectoryA(path.c_str()) &&
                        GetLastError() == ERROR_SHARING_VIOLATION && tries < 100;
         ++tries) {
      Sleep(20);
    }
  }

  std::string root_;
};

#endif  // BASE_TESTING_TEST_TREE_H
