// The name and the class identity that framework objects report through
// INamedObject and IObjectIdentity.
#ifndef TESSARK_OBJECT_NAME_H_
#define TESSARK_OBJECT_NAME_H_

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tessark/value.h"

namespace Korval::Tessark {

// A narrow text read and written under the framework critical section, the
// one lock that the names of all framework objects share.
class TObjectName {
 public:
  HRESULT Set(const char* text);
  HRESULT Get(char* buffer, int32_t capacity) const;

 private:
  std::string text_;
};

// GetObjectCLSID and GetObjectName of a class with a fixed identity.
inline HRESULT AnswerObjectCLSID(const GUID& clsid, GUID* id) {
  if (id == nullptr) return E_POINTER;
  *id = clsid;
  return S_OK;
}
inline HRESULT AnswerObjectName(const char* text, char* buffer, int32_t capacity) {
  return CopyNameText(text, strlen(text), buffer, capacity, false);
}

}  // namespace Korval::Tessark

#endif  // TESSARK_OBJECT_NAME_H_
