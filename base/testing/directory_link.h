// Directory links for tests that must prove a walk or a delete never enters
// one. Windows gets a junction (or a symbolic link); Wine can set no reparse
// data but shows a Unix symbolic link to a folder as a directory with
// FILE_ATTRIBUTE_REPARSE_POINT, so there the link is made with the Unix tools.
#ifndef BASE_TESTING_DIRECTORY_LINK_H
#define BASE_TESTING_DIRECTORY_LINK_H

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/entry_point.h"
#include "base/testing/process_start.h"

namespace base_testing {

class DirectoryLinks {
 public:
  DirectoryLinks() = default;
  DirectoryLinks(const DirectoryLinks&) = delete;
  DirectoryLinks& operator=(const DirectoryLinks&) = delete;

  // Wine's RemoveDirectoryA follows a Unix link, so such links go the way
  // they came.
  ~DirectoryLinks() {
    for (const std::string& link : unix_links_) {
      if (RunUnix("/bin/rm", "/bin/rm -f " + Quoted(UnixName(link)))) WaitFor(link, false);
    }
  }

  // Makes `link` point at the folder `target`; answers whether the result is
  // a directory with the reparse-point attribute.
  bool Make(const std::string& link, const std::string& target) {
    if (MakeJunction(link, target)) return true;
    if (CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) &&
        IsLink(link)) {
      return true;
    }
    const std::string unix_link = UnixName(link);
    const std::string unix_target = UnixName(target);
    if (unix_link.empty() || unix_target.empty()) return false;
    if (!RunUnix("/bin/ln", "/bin/ln -s " + Quoted(unix_target) + " " + Quoted(unix_link)) ||
        !WaitFor(link, true)) {
      return false;
    }
    unix_links_.push_back(link);
    return IsLink(link);
  }

  static bool IsLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  }

 private:
  struct HandleCloser {
    void operator()(HANDLE handle) const {
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
  };
  using Handle = std::unique_ptr<void, HandleCloser>;

  // The mount-point form of REPARSE_DATA_BUFFER.
  struct MountPointBuffer {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD substitute_offset;
    WORD substitute_length;
    WORD print_offset;
    WORD print_length;
    WCHAR paths[1024];
  };

  static bool MakeJunction(const std::string& link, const std::string& target) {
    if (!CreateDirectoryA(link.c_str(), nullptr)) return false;
    if (SetMountPoint(link, target)) return true;
    RemoveDirectoryA(link.c_str());
    return false;
  }

  static bool SetMountPoint(const std::string& link, const std::string& target) {
    Handle dir(CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (dir.get() == INVALID_HANDLE_VALUE) return false;
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, wide, MAX_PATH);
    const std::wstring substitute = std::wstring(L"\\??\\") + wide;
    const std::wstring print = wide;
    MountPointBuffer buffer = {};
    buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
    buffer.substitute_length = static_cast<WORD>(substitute.size() * 2);
    buffer.print_offset = static_cast<WORD>(buffer.substitute_length + 2);
    buffer.print_length = static_cast<WORD>(print.size() * 2);
    memcpy(buffer.paths, substitute.c_str(), buffer.substitute_length);
    memcpy(reinterpret_cast<char*>(buffer.paths) + buffer.print_offset, print.c_str(),
           buffer.print_length);
    buffer.data_length = static_cast<WORD>(8 + buffer.print_offset + buffer.print_length + 2);
    DWORD returned = 0;
    return DeviceIoControl(dir.get(), FSCTL_SET_REPARSE_POINT, &buffer, buffer.data_length + 8u,
                           nullptr, 0, &returned, nullptr) != FALSE;
  }

  // The Unix name of a path under Wine; empty elsewhere.
  static std::string UnixName(const std::string& path) {
    // Wine's own extension: no system header declares it.
    using Converter = char*(CDECL*)(const wchar_t*);
    auto convert = EntryPoint<Converter>(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    if (!convert) return "";
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    char* name = convert(wide);
    std::string result = name ? name : "";
    HeapFree(GetProcessHeap(), 0, name);
    return result;
  }

  // Wine splits a Unix program's command line by the Windows rules.
  static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

  // Wine starts Unix programs through CreateProcessA and does not wait for them.
  static bool RunUnix(const char* program, std::string command) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!StartTestProcess(program, &command[0], FALSE, 0, nullptr, &startup, &process)) {
      return false;
    }
    Handle owned_process(process.hProcess);
    Handle owned_thread(process.hThread);
    return true;
  }

  static bool WaitFor(const std::string& path, bool present) {
    for (int tries = 0; tries < 200; ++tries) {
      if ((GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) == present) return true;
      Sleep(25);
    }
    return false;
  }

  std::vector<std::string> unix_links_;
};

}  // namespace base_testing

#endif  // BASE_TESTING_DIRECTORY_LINK_H
