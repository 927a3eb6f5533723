// The datum of one value: a type identifier and a payload that lives inside
// the buffer up to 16 bytes and on the value-data heap above that.
#ifndef TESSARK_VALUE_DATA_BUFFER_H_
#define TESSARK_VALUE_DATA_BUFFER_H_

#include <windows.h>

#include <cstdint>

#include "tessark/exception.h"

namespace Korval::Tessark::Building {

class CValueDataBuffer {
 public:
  static constexpr int32_t kInlineSize = 16;

  CValueDataBuffer() = default;
  ~CValueDataBuffer() { Release(); }
  CValueDataBuffer(const CValueDataBuffer&) = delete;
  CValueDataBuffer& operator=(const CValueDataBuffer&) = delete;

  // Keeps the bytes when the size is the current one; otherwise gives the
  // payload back and takes new, uncleared storage. The type stays.
  HRESULT AllocBuffer(int32_t size);
  // Empties the buffer (the type stays).
  void Release();
  // The other's type and bytes; a source that holds nothing gives zero bytes.
  HRESULT Assign(const CValueDataBuffer& other);

  // The operations of IValue; failures are thrown at `where`.
  HRESULT SetValue(const GUID& type, const void* data, int32_t size, const SourceLocation& where);
  HRESULT GetValue(const GUID& type, void* data, int32_t size, const SourceLocation& where) const;
  HRESULT GetType(GUID* type, const SourceLocation& where) const;
  // Compares with a type and payload already read from the other value.
  int32_t CompareWith(const GUID& otherType, const void* otherData, int32_t otherSize) const;

  bool HoldsData() const { return data_ != nullptr; }
  const GUID& Type() const { return type_; }
  int32_t Size() const { return size_; }
  void* Data() const { return data_; }
  bool IsInline() const { return data_ == inline_; }

 private:
  GUID type_ = {};
  int32_t size_ = 0;
  void* data_ = nullptr;
  unsigned char inline_[kInlineSize] = {};
};

}  // namespace Korval::Tessark::Building

#endif  // TESSARK_VALUE_DATA_BUFFER_H_
