/*
 * Takes path texts apart, joins and normalizes them, and finds the module's and the Windows
 * folder. Functions with a size treat it as the full buffer, terminator included, and fail rather
 * than hand back a shortened path. IDL_CleanPath rebuilds a path from the other functions here: it
 * fetches components one by one, appends them with IDL_AddPart and cuts them off again at
 * IDL_PathPart. Callers that pass no buffer share static storage, so a later call can overwrite an
 * earlier result.
 */
#include "base/paths.h"

#include <windows.h>

#include <cstring>

#include "base/doserror.h"

namespace {

constexpr size_t kStaticPathSize = 2048;
constexpr size_t kComponentSize = 256;

char g_clean_path[kStaticPathSize];
char g_windows_dir[kStaticPathSize];
// Null makes GetModuleFileNameA name the running program.
HMODULE g_module = nullptr;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Bounded writer of IDL_PathComponents: a character that does not fit fails
// the whole call.
class ComponentWriter {
 public:
  ComponentWriter(char* buffer, size_t size) : buffer_(buffer), size_(size) {}
  bool Put(char c) {
    // One place stays reserved for the terminator, so a size of 4 takes three characters and
    // Finish always has room. The size must be at least 1.
    if (length_ + 1 >= size_) return false;
    buffer_[length_++] = c;
    return true;
  }
  void Finish() { buffer_[length_] = '\0'; }

 private:
  char* buffer_;
  size_t size_;
  size_t length_ = 0;
};

// Empty components count, as the number is that of the separators plus one: "dir\" has 2.
int CountComponents(const char* path) {
  if (*path == '\0') return 0;
  int count = 1;
  for (const char* p = path; *p; ++p) {
    if (IsSeparator(*p)) ++count;
  }
  return count;
}

// The copying part of IDL_PathComponents, `p` already at the first wanted
// component. Answers the number copied, 0 when something did not fit.
int CopyComponents(const char* p, int count, ComponentWriter& out) {
  int copied = 0;
  while (copied < count) {
    // Counted before its characters are read, so an empty component still counts as copied.
    ++copied;
    for (; *p && !IsSeparator(*p); ++p) {
      // A drive as the last wanted component keeps its separator: "C:\".
      if (*p == ':' && IsSeparator(p[1]) && copied == count) {
        return out.Put(':') && out.Put(p[1]) ? copied : 0;
      }
      if (!out.Put(*p)) return 0;
    }
    // The separator is copied only when another component is wanted, so two components of
    // "C:\dir\file" give "C:\dir" without a trailing one.
    if (*p == '\0' || copied == count) break;
    if (!out.Put(*p++)) return 0;
  }
  return copied;
}

}  // namespace

// No separator follows a colon, so "C:" and "x" give the drive-relative "C:x"; IDL_AddPart would
// make "C:\x".
std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (name.empty()) return joined;
  if (!joined.empty() && !IsSeparator(joined.back()) && joined.back() != ':') joined += '\\';
  joined += name;
  return joined;
}

// A name with a colon replaces the path instead of extending it. The room is checked before the
// first write, so a failure leaves the path as it was: "C:\dir" plus "x" takes 8 characters and
// needs a size of 9.
bool IDL_AddPart(char* path, const char* name, size_t size) {
  if (size == 0) return false;
  const size_t name_length = strlen(name);
  size_t path_length = strchr(name, ':') ? 0 : strlen(path);
  if (path_length > 0 && !IsSeparator(path[path_length - 1])) {
    if (path_length + 1 + name_length >= size) return false;
    path[path_length++] = '\\';
  } else if (path_length + name_length >= size) {
    return false;
  }
  memcpy(path + path_length, name, name_length + 1);
  return true;
}

// A separator is left out of the directory part but a colon belongs to it: "C:\dir" ends after
// "C:", and "C:x" also after "C:".
const char* IDL_PathPart(const char* path) {
  const char* end = path;
  for (const char* p = path; *p; ++p) {
    if (IsSeparator(*p)) {
      end = p;
    } else if (*p == ':') {
      end = p + 1;
    }
  }
  return end;
}

char* IDL_PathPart(char* path) {
  return const_cast<char*>(IDL_PathPart(static_cast<const char*>(path)));
}

const char* IDL_FilePart(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (IsSeparator(*p) || *p == ':') name = p + 1;
  }
  return name;
}

char* IDL_FilePart(char* path) {
  return const_cast<char*>(IDL_FilePart(static_cast<const char*>(path)));
}

int IDL_PathComponents(const char* path, int first, int count, char* buffer,
                       size_t size, int direction) {
  const int number = CountComponents(path);
  if (!buffer) return number;
  if (size == 0) return 0;
  buffer[0] = '\0';
  // From the end, 1 is the last component: with three components it becomes index 2.
  if (direction == -1) first = number - first;
  if (first < 0) return 0;
  // A negative count leaves that many components off the end: -1 from index 0 of three gives 2.
  if (count < 0) count += number - first;
  if (count < 0 || number == 0) return 0;

  const char* p = path;
  for (int skipped = 0; skipped < first; ++p) {
    if (*p == '\0') return 0;
    if (IsSeparator(*p)) ++skipped;
  }
  ComponentWriter out(buffer, size);
  const int copied = CopyComponents(p, count, out);
  // Characters may already have been written before one did not fit, so the buffer is emptied
  // again.
  if (copied == 0) {
    buffer[0] = '\0';
    return 0;
  }
  out.Finish();
  return copied;
}

char* IDL_CleanPath(const char* path, char* buffer, size_t size) {
  if (!path) return nullptr;
  // Clearing the buffer below would destroy a path that already lies in it.
  if (!buffer && path == g_clean_path) return g_clean_path;
  if (!buffer) {
    buffer = g_clean_path;
    size = kStaticPathSize;
  }
  if (size == 0) return nullptr;
  buffer[0] = '\0';

  // Components that a later ".." may take back; a ".." kept at the start is
  // not one of them, so "..\..\x" stays as it is.
  int removable = 0;
  char component[kComponentSize];
  const int number = IDL_PathComponents(path, 0, 1, nullptr, 0, 0);
  for (int index = 0; index < number; ++index) {
    // A component too long for any file name fails the call rather than
    // cutting the path short there.
    if (IDL_PathComponents(path, index, 1, component, sizeof(component), 0) == 0) {
      return nullptr;
    }
    // Dropping empty components also drops a leading separator: "\dir" becomes "dir".
    if (component[0] == '\0' || strcmp(component, ".") == 0) continue;
    // A drive counts as removable, yet its colon survives the cut: "C:\..\x" goes from "C:\" to
    // "C:", and IDL_AddPart then makes "C:\x".
    if (strcmp(component, "..") == 0 && removable > 0) {
      *IDL_PathPart(buffer) = '\0';
      --removable;
      continue;
    }
    if (!IDL_AddPart(buffer, component, size)) return nullptr;
    if (strcmp(component, "..") != 0) ++removable;
  }
  return buffer;
}

bool IDL_HasWildcards(const char* text) {
  return strpbrk(text, "*?[];") != nullptr;
}

void IDL_SetModuleHandle(HMODULE module) { g_module = module; }

bool IDL_ModuleDir(char* buffer, size_t size) {
  if (size == 0) return false;
  const DWORD capacity = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  const DWORD length = GetModuleFileNameA(g_module, buffer, capacity);
  // A result that fills the buffer was cut short, so the full module name must fit even though
  // only its folder is kept.
  if (length == 0 || length >= size) {
    buffer[0] = '\0';
    return false;
  }
  *IDL_PathPart(buffer) = '\0';
  return true;
}

char* IDL_WindowsDir(char* buffer, size_t size) {
  if (!buffer) {
    buffer = g_windows_dir;
    size = kStaticPathSize;
  }
  if (size < 2) return nullptr;
  const UINT capacity = static_cast<UINT>(size - 1 > 0x7fffffff ? 0x7fffffff : size - 1);
  const UINT length = GetWindowsDirectoryA(buffer, capacity);
  if (length == 0) {
    IDL_SetIoErrFromLastError();
    return nullptr;
  }
  // When the space is too small the call returns the size it needs, which is never below the
  // capacity. As the capacity is one less than the size, a folder name of n characters needs a
  // size of n + 2.
  return length < capacity ? buffer : nullptr;
}
