// Deleting values, keys and key trees.
#include "base/registry.h"

#include "base/reglist.h"

#include <cstring>

namespace {

// An empty key path names the root key itself; deleting "its tree" would
// empty a whole hive. No caller means that. A path of separators alone is the
// same: HKEY_CLASSES_ROOT opens "\\" as itself.
bool NamesTheRoot(const char *keyPath) {
  return keyPath == nullptr || keyPath[strspn(keyPath, "\\")] == '\0';
}

}  // namespace

int32_t IDL_RegisteryRemoveValue(int32_t root, const char *key,
                                 const char *name) {
  IDL_RegisteryClearError();
  RegistryKey opened(IDL_RegisteryOpenWrite(root, key));
  if (!opened)
    return 0;
  return RegDeleteValueA(opened.get(), name) == ERROR_SUCCESS;
}

int32_t IDL_RegisteryDeleteKey(int32_t root, char *keyPath) {
  if (NamesTheRoot(keyPath))
    return 0;
  // Only "\\" separates key names: "/" and ":" are ordinary characters of a
  // key name (MIME\Database\Content Type\text/plain), so the parent must
  // not be found the way a file path's folder is.
  char *last = strrchr(keyPath, '\\');
  const char *name = keyPath;
  const char *parentPath = nullptr;
  if (last != nullptr) {
    *last = '\0';
    parentPath = keyPath;
    name = last + 1;
  }
  RegistryKey parent(IDL_RegisteryOpenWrite(root, parentPath));
  if (last != nullptr)
    *last = '\\';
  if (!parent)
    return 0;
  const LONG rc = RegDeleteKeyA(parent.get(), name);
  if (rc != ERROR_SUCCESS) {
    IDL_RegisterySetError(REGERR_DELETE_KEY, rc);
    return 0;
  }
  return 1;
}

int32_t IDL_RegisteryDeleteTree(int32_t root, char *keyPath) {
  if (NamesTheRoot(keyPath))
    return 0;
  ListingPtr<T_RegList> subKeys(T_RegList::Create());
  if (!subKeys)
    return 0;
  const T_RegListRequest request = {root, keyPath, REGTYPE_KEY, nullptr};
  if (!subKeys->Fill(&request))
    return 0;
  for (T_RegEntry *entry = subKeys->Next(nullptr, nullptr); entry != nullptr;
       entry = subKeys->Next(entry, nullptr)) {
    if (!subKeys->EntryPath(entry, keyPath, REG_PATH_BUFFER))
      return 0;
    if (!IDL_RegisteryDeleteTree(root, keyPath))
      return 0;
  }
  if (!subKeys->EntryPath(nullptr, keyPath, REG_PATH_BUFFER))
    return 0;
  return IDL_RegisteryDeleteKey(root, keyPath);
}

int32_t IDL_RegisteryRemoveDir(int32_t root, const char *key,
                               int32_t recursive) {
  IDL_RegisteryClearError();
  if (NamesTheRoot(key))
    return 0;
  const size_t length = strlen(key);
  if (length >= REG_PATH_BUFFER)
    return 0;
  char keyPath[REG_PATH_BUFFER];
  memcpy(keyPath, key, length + 1);
  return recursive ? IDL_RegisteryDeleteTree(root, keyPath)
                   : IDL_RegisteryDeleteKey(root, keyPath);
}
