/*
 * Stores an object's name under the framework lock and copies it out to caller buffers.
 */
#include "tessark/object_name.h"

#include <new>

#include "tessark/guards.h"

namespace Korval::Tessark {

// Returns the length without terminator; a null buffer just asks for it. With length 4, capacity 4
// gets four bytes and no terminator, capacity 5 gets one too.
HRESULT CopyNameText(const char* text, size_t length, char* buffer, int32_t capacity, bool emptyOnShort) {
  if (buffer == nullptr) return static_cast<HRESULT>(length);
  if (capacity < 0 || static_cast<size_t>(capacity) < length) {
    // A buffer of no bytes has no room even for the empty text.
    if (emptyOnShort && capacity > 0) buffer[0] = '\0';
    return E_INVALIDARG;
  }
  memcpy(buffer, text, length);
  if (static_cast<size_t>(capacity) > length) buffer[length] = '\0';
  return static_cast<HRESULT>(length);
}

HRESULT TObjectName::Set(const char* text) {
  TCriticalSectionGuard lock(FrameworkCriticalSection());
  try {
    // A null text becomes the empty name.
    text_.assign(text != nullptr ? text : "");
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT TObjectName::Get(char* buffer, int32_t capacity) const {
  TCriticalSectionGuard lock(FrameworkCriticalSection());
  return CopyNameText(text_.data(), text_.size(), buffer, capacity, true);
}

}  // namespace Korval::Tessark
