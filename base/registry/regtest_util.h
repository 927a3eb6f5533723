// Registry fixtures for the tests of this folder: every test works below its
// own key under HKEY_CURRENT_USER\Software\KorvalTest and removes it again.
#ifndef BASE_REGISTRY_REGTEST_UTIL_H
#define BASE_REGISTRY_REGTEST_UTIL_H

#include "base/registry.h"

#include <gtest/gtest.h>

#include <string>

class RegistryTest : public ::testing::Test {
protected:
  // `leaf` names this test program's key below Software\KorvalTest.
  explicit RegistryTest(const char *leaf)
      : base_(std::string("Software\\KorvalTest\\") + leaf) {}

  void SetUp() override { RemoveTestKeys(); }
  void TearDown() override { RemoveTestKeys(); }

  // The key path of `sub` below this test's key ("" for the key itself).
  std::string Key(const std::string &sub = "") const {
    return sub.empty() ? base_ : base_ + "\\" + sub;
  }

  // Writes raw data with an explicit length, past the library's writers.
  static void WriteRaw(const std::string &key, const char *name, DWORD type,
                       const void *data, DWORD length) {
    HKEY created = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &created, nullptr));
    RegistryKey owner(created);
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExA(created, name, 0, type,
                             static_cast<const BYTE *>(data), length));
  }

  static void MakeKey(const std::string &key) {
    ASSERT_TRUE(IDL_RegisteryMakeDir(REGROOT_CURRENT_USER, key.c_str()));
  }

  static bool KeyExists(const std::string &key) {
    HKEY opened = nullptr;
    const LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ,
                                  &opened);
    RegistryKey owner(opened);
    return rc == ERROR_SUCCESS;
  }

  static std::string ErrorText() {
    char text[128];
    IDL_RegisteryErrorText(text, sizeof(text));
    return text;
  }

private:
  void RemoveTestKeys() {
    RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, base_.c_str());
    // Gone only once no other test program keeps a key there.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\KorvalTest");
  }

  std::string base_;
};

#endif
