// Windows shortcuts through the shell's link object, and one-time COM start.
#include "base/shelllink.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <cstring>

#include "base/comref.h"
#include "base/doserror.h"
#include "base/env.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/string.h"

namespace {

constexpr size_t kLinkPathSize = 260;  // MAX_PATH, with the terminator
constexpr size_t kLinkNameLength = 259;

bool g_com_initialised = false;

bool IsGiven(const char* text) { return text && *text; }

bool IsWebAddress(const char* target) {
  return IDL_StrNCmpNoCase(target, "http://", 7) == 0 ||
         IDL_StrNCmpNoCase(target, "https://", 8) == 0;
}

bool IsAscii(const wchar_t* begin, const wchar_t* end) {
  for (const wchar_t* c = begin; c != end; ++c)
    if (*c >= 0x80) return false;
  return true;
}

// The link keeps its target's path twice in narrow texts (the location and
// the item list), written in the writer's code page and read in each
// reader's: a name outside ASCII reaches a reader with another code page
// (every reader, for a writer in UTF-8) as other letters, and the link
// points nowhere. Each such folder or file name is given in its short form,
// which is ASCII; the rest of the path stays as it is. A name without a
// short form of ASCII leaves the path whole.
void ShortenNonAsciiNames(wchar_t* path, size_t size) {
  wchar_t shortened[kLinkPathSize * 2];
  wchar_t prefix[kLinkPathSize * 2];
  size_t used = 0;
  const wchar_t* name = path;
  while (*name != L'\0') {
    const wchar_t* end = name;
    while (*end != L'\0' && *end != L'\\' && *end != L'/') ++end;
    const size_t prefix_length = static_cast<size_t>(end - path);
    const wchar_t* piece = name;
    size_t piece_length = static_cast<size_t>(end - name);
    wchar_t short_path[kLinkPathSize * 2];
    if (!IsAscii(name, end)) {
      if (prefix_length >= sizeof(prefix) / sizeof(prefix[0])) return;
      memcpy(prefix, path, prefix_length * sizeof(wchar_t));
      prefix[prefix_length] = L'\0';
      const DWORD length = GetShortPathNameW(prefix, short_path, sizeof(short_path) / sizeof(short_path[0]));
      if (length == 0 || length >= sizeof(short_path) / sizeof(short_path[0])) return;
      piece = short_path + length;
      while (piece > short_path && piece[-1] != L'\\' && piece[-1] != L'/') --piece;
      piece_length = static_cast<size_t>(short_path + length - piece);
      if (piece_length == 0 || !IsAscii(piece, piece + piece_length)) return;
    }
    const size_t separator = *end != L'\0' ? 1 : 0;
    if (used + piece_length + separator >= sizeof(shortened) / sizeof(shortened[0])) return;
    memcpy(shortened + used, piece, piece_length * sizeof(wchar_t));
    used += piece_length;
    if (separator != 0) shortened[used++] = *end;
    name = end + separator;
  }
  if (used >= size) return;
  memcpy(path, shortened, used * sizeof(wchar_t));
  path[used] = L'\0';
}

// A text of the caller's (system) code page in UTF-16, as the wide link
// interface takes it: the link keeps its working folder, arguments,
// description and icon in UTF-16, whole for any code page of writer and
// reader.
class WideText {
 public:
  // False when the text does not convert whole into the room.
  bool Set(const char* text) { return IDL_ToWideACP(wide_, text, kWideTextSize) != nullptr; }
  void ShortenNames() { ShortenNonAsciiNames(wide_, kWideTextSize); }
  const wchar_t* get() const { return wide_; }

 private:
  // A path of the library's length, in UTF-16 units.
  static constexpr size_t kWideTextSize = 2048;
  wchar_t wide_[kWideTextSize];
};

HRESULT SaveLink(IShellLinkW* link, const char* link_path) {
  T_ComRef<IPersistFile> file;
  HRESULT result = link->QueryInterface(IID_IPersistFile, file.outVoid());
  if (FAILED(result)) return result;
  // Saved under the link's temporary name and placed whole: a reader (the
  // shell, a start menu) never meets half a link.
  char temp[kLinkPathSize];
  wchar_t wide_path[kLinkPathSize];
  if (!IDL_WholeFileTempPath(link_path, temp, sizeof(temp)) ||
      IDL_ToWideACP(wide_path, temp, kLinkPathSize) == nullptr) {
    return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  }
  // whole-file: the link's temporary name, placed by IDL_PlaceWholeFile
  result = file->Save(wide_path, TRUE);
  if (FAILED(result)) {
    DeleteFileA(temp);
    return result;
  }
  if (!IDL_PlaceWholeFile(temp, link_path)) return HRESULT_FROM_WIN32(IDL_LastWin32Error());
  return S_OK;
}

HRESULT CreateLink(const char* target, const char* link_path, const char* description,
                   const char* arguments, const char* working_folder,
                   const char* icon_file, int icon_index) {
  T_ComRef<IShellLinkW> link;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IShellLinkW, link.outVoid());
  if (FAILED(result)) return result;
  WideText text;
  const HRESULT unfit = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  if (!text.Set(target)) return unfit;
  text.ShortenNames();
  link->SetPath(text.get());
  // The other texts only when given.
  const auto set = [&text](const char* value, auto apply) {
    if (!IsGiven(value)) return true;
    if (!text.Set(value)) return false;
    apply(text.get());
    return true;
  };
  IShellLinkW* const object = link.get();
  if (!set(description, [object](const wchar_t* value) { object->SetDescription(value); }) ||
      !set(arguments, [object](const wchar_t* value) { object->SetArguments(value); }) ||
      !set(working_folder, [object](const wchar_t* value) { object->SetWorkingDirectory(value); }) ||
      !set(icon_file, [object, icon_index](const wchar_t* value) { object->SetIconLocation(value, icon_index); })) {
    return unfit;
  }
  return SaveLink(link.get(), link_path);
}

}  // namespace

void IDL_CoInitializeOnce() {
  if (g_com_initialised) return;
  g_com_initialised = true;
  CoInitialize(nullptr);
}

HRESULT ShellLinkCreate(const char* target, const char* link_path, const char* description,
                        const char* arguments, const char* working_folder,
                        const char* icon_file, int icon_index) {
  const HRESULT result = CreateLink(target, link_path, description, arguments,
                                    working_folder, icon_file, icon_index);
  IDL_SetIoErrFromLastError();
  return result;
}

bool IDL_CreateShellLink(const char* target, const char* link_name) {
  IDL_CoInitializeOnce();
  char link_path[kLinkNameLength + 5];
  const size_t name_length = strnlen(link_name, kLinkNameLength);
  memcpy(link_path, link_name, name_length);
  memcpy(link_path + name_length, ".lnk", 5);

  if (IsWebAddress(target)) {
    char icon_file[kLinkPathSize] = "";
    int icon_index = 0;
    if (!IDL_FileIcon(".html", icon_file, sizeof(icon_file), &icon_index)) {
      icon_file[0] = '\0';
    }
    return ShellLinkCreate(target, link_path, nullptr, nullptr, nullptr, icon_file,
                           icon_index) == S_OK;
  }

  char file[kLinkPathSize];
  if (strchr(target, ':')) {
    if (strlen(target) >= sizeof(file)) {
      IDL_SetIoErr(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    strcpy(file, target);
  } else if (!IDL_CurrentDir(file, sizeof(file))) {
    return false;
  } else if (!IDL_AddPart(file, target, sizeof(file))) {
    IDL_SetIoErr(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  char working_folder[kLinkPathSize];
  strcpy(working_folder, file);
  *IDL_PathPart(working_folder) = '\0';
  return ShellLinkCreate(file, link_path, nullptr, nullptr, working_folder, nullptr, 0) ==
         S_OK;
}
