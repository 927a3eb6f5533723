// Test support: sets or removes HKCU\zw "TessarkObserverType" and puts back
// what was there (value, or no value, or no key) when it goes.
#ifndef TESSARK_OBSERVER_TYPE_KEEPER_H_
#define TESSARK_OBSERVER_TYPE_KEEPER_H_

#include <windows.h>

#include <vector>

#include "tessark/trace.h"

namespace Korval::Tessark {

// Create it before the first change to the value: the constructor takes the snapshot that the
// destructor restores.
class ObserverTypeKeeper {
 public:
  ObserverTypeKeeper() {
    HKEY key = nullptr;
    // Noted before any change, because RegSetKeyValueA in Set creates a missing key.
    keyExisted_ = RegOpenKeyExA(HKEY_CURRENT_USER, kObserverTypeKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (key != nullptr) RegCloseKey(key);
    DWORD size = 0;
    // With no data buffer this call yields the type and byte size; the second one fills saved_.
    if (RegGetValueA(HKEY_CURRENT_USER, kObserverTypeKey, kObserverTypeValue, RRF_RT_ANY, &type_, nullptr,
                     &size) == ERROR_SUCCESS) {
      saved_.resize(size);
      valueExisted_ = RegGetValueA(HKEY_CURRENT_USER, kObserverTypeKey, kObserverTypeValue, RRF_RT_ANY, &type_,
                                   saved_.data(), &size) == ERROR_SUCCESS;
    }
  }
  ~ObserverTypeKeeper() {
    if (valueExisted_) {
      RegSetKeyValueA(HKEY_CURRENT_USER, kObserverTypeKey, kObserverTypeValue, type_, saved_.data(),
                      static_cast<DWORD>(saved_.size()));
    } else {
      RegDeleteKeyValueA(HKEY_CURRENT_USER, kObserverTypeKey, kObserverTypeValue);
    }
    // Removes a key that was absent at the start. RegDeleteKeyA refuses a key that has subkeys.
    if (!keyExisted_) RegDeleteKeyA(HKEY_CURRENT_USER, kObserverTypeKey);
  }
  // A copy would restore the same snapshot a second time, perhaps over a later change.
  ObserverTypeKeeper(const ObserverTypeKeeper&) = delete;
  ObserverTypeKeeper& operator=(const ObserverTypeKeeper&) = delete;

  bool Set(DWORD value) {
    return RegSetKeyValueA(HKEY_CURRENT_USER, kObserverTypeKey, kObserverTypeValue, REG_DWORD, &value,
                           sizeof value) == ERROR_SUCCESS;
  }
  void Remove() { RegDeleteKeyValueA(HKEY_CURRENT_USER, kObserverTypeKey, kObserverTypeValue); }

 private:
  bool keyExisted_ = false;
  bool valueExisted_ = false;
  DWORD type_ = 0;
  std::vector<BYTE> saved_;
};

}  // namespace Korval::Tessark

#endif  // TESSARK_OBSERVER_TYPE_KEEPER_H_
