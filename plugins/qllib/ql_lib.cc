/*
 * Finds the support library through the registry, loads it and binds its exports into a table of
 * function pointers. Opening a holder may load the library; loading tries each registry source in
 * turn until one yields a module that binds completely enough, then sends settings through the
 * bound table. The module handle, the table, the use count and the permission to load change
 * together, so loads and releases must be paired.
 */
#include "qllib/ql_lib.h"

#include <cstring>

#include "base/registry.h"

// Names stand in list order, and BindSupportLibrary uses that position as the pointer's slot in
// the entry table.
const char* const kQlEntryNames[kQlEntryCount] = {
#define QL_ENTRY_NAME(index, name, result, params) #name,
    QL_ENTRY_LIST(QL_ENTRY_NAME)
#undef QL_ENTRY_NAME
};

namespace {

// Reads a text value of at most kQlPathBufferSize - 1 bytes into `path`,
// terminated. A missing value, a number or binary value, an empty text and
// a text that does not fit are all "no source here".
bool ReadPathValue(HKEY key, const char* valueName, char (&path)[kQlPathBufferSize]) {
  uint64_t length = 0;
  int32_t type = 0;
  if (!IDL_RegisteryQueryRaw(key, valueName, path, sizeof(path), &length, &type)) return false;
  if (type != REGTYPE_STRING && type != REGTYPE_EXPAND) return false;
  // A text stored without its terminator is taken as it stands when there is
  // room to end it; one that fills the whole buffer is skipped.
  if (length == 0) return false;
  if (path[length - 1] != '\0') {
    if (length >= sizeof(path)) return false;
    path[length++] = '\0';
  }
  if (type == REGTYPE_EXPAND &&
      !IDL_RegisteryExpand(REGTYPE_EXPAND, path, sizeof(path), REGTYPE_STRING, &length))
    return false;
  return path[0] != '\0';
}

// The added length already counts the terminator, and the further 1 is for the backslash: 10
// characters of folder and a 5-character name need 10 + 6 + 1 = 17 bytes.
bool AppendFileName(char (&path)[kQlPathBufferSize], const char* fileName) {
  const size_t used = strlen(path);
  const size_t added = 1 + strlen(fileName);
  if (used + added + 1 > sizeof(path)) return false;
  path[used] = '\\';
  memcpy(path + used + 1, fileName, added);  // the file name's terminator too
  return true;
}

}  // namespace

int32_t T_QlLib::LoadSupportLibrary() {
  if (module_) {
    ++useCount_;
    return 1;
  }
  if (!mayLoad_) return 0;
  // Cleared before the search, so a failed attempt is not repeated; only a release that unloads
  // sets it again.
  mayLoad_ = 0;
  useCount_ = 0;

  struct Source {
    const char* key;
    const char* value;
    const char* fileName;
  };
  static const Source kSources[] = {
      {kQlProductKey, kQlLibraryPathValue, nullptr},
      {kQlProductKey, kQlFolderValue, kQlLibraryFile},
      {kQlVersionKey, kQlFolderValue, kQlLibraryFile},
  };
  for (const Source& source : kSources) {
    if (module_) break;
    HKEY key = IDL_RegisteryOpenRead(REGROOT_LOCAL_MACHINE, source.key);
    if (!key) continue;
    LoadSupportLibraryFromValue(source.value, source.fileName, key);
  }
  if (!module_) return 0;
  useCount_ = 1;
  return 1;
}

int32_t T_QlLib::LoadSupportLibraryFromValue(const char* valueName, const char* fileName, HKEY key) {
  // The key is handed over here, which is why the caller's loop never closes it.
  RegistryKey owner(key);
  if (module_) return 1;
  char path[kQlPathBufferSize];
  if (!ReadPathValue(key, valueName, path)) return 0;
  if (fileName && !AppendFileName(path, fileName)) return 0;

  // With this flag the library's own dependencies are looked for in its folder rather than the
  // program's.
  module_ = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module_) return 0;
  if (!BindSupportLibrary()) {
    FreeLoadedModule();
    return 0;
  }
  return 1;
}

// Fills the table as a plain array of pointers, so its members must follow the name list's order.
// A refusal can leave it partly filled; the caller then frees the module, which clears it.
int32_t T_QlLib::BindSupportLibrary() {
  if (!module_) return 0;
  auto* table = reinterpret_cast<unsigned char*>(&entries_);
  for (int index = 0; index < kQlEntryCount; ++index) {
    const char* name = kQlEntryNames[index];
    FARPROC entry = GetProcAddress(module_, name);
    if (!entry) {
      char underscored[64] = "_";
      // At most 62 characters follow the underscore, leaving the last of the 64 bytes for the
      // terminator.
      strncat(underscored, name, sizeof(underscored) - 2);
      entry = GetProcAddress(module_, underscored);
    }
    memcpy(table + index * sizeof(void*), &entry, sizeof(void*));
    // The version is checked before any other entry is looked up.
    if (index == 0) {
      if (!entries_.Ql_Version || entries_.Ql_Version() != 1) return 0;
    } else if (index < kQlRequiredEntryCount && !entry) {
      return 0;
    }
  }
  return 1;
}

void T_QlLib::ClearSupportLibrary() { entries_ = QlEntryTable{}; }

void T_QlLib::ReleaseSupportLibrary() {
  if (!module_) return;
  // With two uses, the first release leaves 1 and returns; the second reaches 0 and unloads.
  if (--useCount_ > 0) return;
  useCount_ = 0;
  FreeLoadedModule();
  mayLoad_ = 1;
}

void T_QlLib::UnloadSupportLibrary() {
  useCount_ = 0;
  if (module_) FreeLoadedModule();
  mayLoad_ = 0;
}

void T_QlLib::FreeLoadedModule() {
  FreeLibrary(module_);
  module_ = nullptr;
  ClearSupportLibrary();
}

bool T_QlLib::Open(uint8_t* holder, int32_t hostNumber, OpenStyle style) {
  if (*holder) return true;
  // Sharing takes no use, so a release for this holder would give back another's.
  if (style == OpenStyle::kShareLoaded && module_) {
    *holder = 1;
    return true;
  }
  *holder = LoadSupportLibrary() ? 1 : 0;
  if (*holder) SendAfterBindSettings(hostNumber);
  return *holder != 0;
}

void T_QlLib::SetSetting(int32_t key, int32_t value) const {
  const int32_t stored = value;
  Call(&QlEntryTable::Ql_SetV_iai, key, static_cast<const void*>(&stored), int32_t{sizeof(stored)});
}

void T_QlLib::SendAfterBindSettings(int32_t hostNumber) const {
  SetSetting(QlKey_One, 4);
  SetSetting(QlKey_Three, 400);
  SetSetting(QlKey_Two, 1);
  Call(&QlEntryTable::Ql_Slie_i, hostNumber);
}
