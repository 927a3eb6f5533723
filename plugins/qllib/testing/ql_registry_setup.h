// The registry values through which the binding finds the support library,
// set up by a test and put back as they were when it ends. Tests that use it
// share the build's Wine prefix: their CTest entries hold one resource lock.
#ifndef QLLIB_TESTING_QL_REGISTRY_SETUP_H
#define QLLIB_TESTING_QL_REGISTRY_SETUP_H

#include <windows.h>

#include <string>
#include <vector>

#include "qllib/ql_lib.h"

class QlRegistrySetup {
 public:
  QlRegistrySetup() {
    for (int i = 0; i < 3; ++i) {
      HKEY key = nullptr;
      keyExisted_[i] = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKeys[i], 0, KEY_READ, &key) == ERROR_SUCCESS;
      if (key) RegCloseKey(key);
    }
    for (Saved& saved : saved_) {
      HKEY key = nullptr;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, saved.key, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
      DWORD size = 0;
      if (RegQueryValueExA(key, saved.value, nullptr, &saved.type, nullptr, &size) == ERROR_SUCCESS) {
        saved.valueExisted = true;
        saved.data.resize(size);
        RegQueryValueExA(key, saved.value, nullptr, &saved.type, saved.data.data(), &size);
      }
      RegCloseKey(key);
    }
    Clear();
  }
  ~QlRegistrySetup() {
    for (const Saved& saved : saved_) {
      if (saved.valueExisted)
        SetRaw(saved.key, saved.value, saved.type, saved.data.data(), saved.data.size());
      else
        Remove(saved.key, saved.value);
    }
    // Keys this test made are removed again, deepest first.
    for (int i = 2; i >= 0; --i)
      if (!keyExisted_[i]) RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKeys[i]);
  }
  QlRegistrySetup(const QlRegistrySetup&) = delete;
  QlRegistrySetup& operator=(const QlRegistrySetup&) = delete;

  // Removes all three values.
  void Clear() {
    for (const Saved& saved : saved_) Remove(saved.key, saved.value);
  }
  // "DShowSupportDLL", the product's "path" and the 4.0 key's "path"; an
  // empty text leaves the value out.
  void Set(const std::string& libraryPath, const std::string& folder, const std::string& folder40) {
    Clear();
    if (!libraryPath.empty()) SetText(kQlProductKey, kQlLibraryPathValue, libraryPath);
    if (!folder.empty()) SetText(kQlProductKey, kQlFolderValue, folder);
    if (!folder40.empty()) SetText(kQlVersionKey, kQlFolderValue, folder40);
  }
  static void SetText(const char* key, const char* value, const std::string& text, DWORD type = REG_SZ) {
    SetRaw(key, value, type, reinterpret_cast<const BYTE*>(text.c_str()), text.size() + 1);
  }
  static void SetRaw(const char* key, const char* value, DWORD type, const BYTE* data, size_t size) {
    HKEY opened = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS)
      return;
    RegSetValueExA(opened, value, 0, type, data, static_cast<DWORD>(size));
    RegCloseKey(opened);
  }

 private:
  static void Remove(const char* key, const char* value) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) return;
    RegDeleteValueA(opened, value);
    RegCloseKey(opened);
  }

  struct Saved {
    const char* key;
    const char* value;
    bool valueExisted = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
  };
  // Keys from the outside in, so that the destructor can remove them inside out.
  static constexpr const char* kKeys[3] = {"SOFTWARE\\Korval", kQlProductKey, kQlVersionKey};
  bool keyExisted_[3] = {};
  Saved saved_[3] = {
      {kQlProductKey, kQlLibraryPathValue}, {kQlProductKey, kQlFolderValue}, {kQlVersionKey, kQlFolderValue}};
};

#endif  // QLLIB_TESTING_QL_REGISTRY_SETUP_H
