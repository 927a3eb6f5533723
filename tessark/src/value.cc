// T_Value and T_ReadonlyValue: the framework's value components, and the
// data buffer that both keep their datum in.
#include <cstring>

#include "tessark/object_name.h"
#include "tessark/com_ptr.h"
#include "tessark/com_server.h"
#include "tessark/exception.h"
#include "tessark/guards.h"
#include "tessark/heap.h"
#include "tessark/value.h"
#include "value_data_buffer.h"

namespace Korval::Tessark {

namespace Building {

// Makes room for size bytes without keeping the old contents, except that an unchanged size keeps
// block and bytes. The old block is released before the new one is sought, so a failure leaves the
// buffer empty. Size 0 still points data_ at inline_: a datum of no bytes differs from an empty
// buffer, whose data_ is null. That is why the shortcut tests data_ as well as the size.
HRESULT CValueDataBuffer::AllocBuffer(int32_t size) {
  if (data_ != nullptr && size_ == size) return S_OK;
  Release();
  if (size < 0) return E_INVALIDARG;
  if (size <= kInlineSize) {
    data_ = inline_;
  } else {
    data_ = TValueHeap::AllocMem(static_cast<size_t>(size));
    if (data_ == nullptr) return E_OUTOFMEMORY;
  }
  size_ = size;
  return S_OK;
}

void CValueDataBuffer::Release() {
  // inline_ is part of the object and must not go to the heap. type_ keeps its old value here, so
  // a null data_ is what marks the buffer as empty.
  if (data_ != nullptr && data_ != inline_) TValueHeap::FreeMem(data_);
  data_ = nullptr;
  size_ = 0;
}

HRESULT CValueDataBuffer::Assign(const CValueDataBuffer& other) {
  type_ = other.type_;
  // Gets storage of its own instead of taking over the other's pointer, which may point into the
  // other object's inline_ or to a block that the other frees.
  const HRESULT hr = AllocBuffer(other.size_);
  if (FAILED(hr)) return hr;
  if (other.size_ > 0) memcpy(data_, other.data_, static_cast<size_t>(other.size_));
  return S_OK;
}

// Reports bad arguments by throwing, so it has to be called inside Guarded, which logs the
// exception and turns it into the result. The bytes are copied; the caller keeps its own.
HRESULT CValueDataBuffer::SetValue(const GUID& type, const void* data, int32_t size, const SourceLocation& where) {
  // The null type clears the value and goes with null data and size 0.
  if (type == GUID_NULL) {
    Release();
    if (data == nullptr && size == 0) return S_OK;
    ThrowHResult(E_INVALIDARG, where, "GUID_Null: data == NULL && size == 0");
  }
  // Null data is accepted with size 0: under a real type that stores a datum of no bytes.
  if (size != 0 && data == nullptr) ThrowHResult(E_POINTER, where, "data");
  const HRESULT hr = AllocBuffer(size);
  if (FAILED(hr)) ThrowHResult(hr, where, "AllocBuffer(size)");
  type_ = type;
  if (size > 0) memcpy(data_, data, static_cast<size_t>(size));
  return S_OK;
}

// Works in two steps for a caller who does not know the size: null data with size 0 returns the
// byte count, and a second call with exactly that size copies. The count travels as a success
// code, so a datum of 8 bytes answers 8; test with FAILED, not against S_OK. An empty buffer or
// another type is an ordinary answer and is returned, not thrown, so it leaves no log line.
HRESULT CValueDataBuffer::GetValue(const GUID& type, void* data, int32_t size, const SourceLocation& where) const {
  if (data_ == nullptr) return E_FAIL;
  if (type != type_) return E_INVALIDARG;
  if (data == nullptr) {
    if (size == 0) return size_;
    ThrowHResult(E_POINTER, where, "data");
  }
  if (size != size_) {
    // The fixed words take 40 characters and two numbers at most 11 each, so 63 with the
    // terminator fit. Asking for 4 bytes of an 8-byte datum ends here.
    char text[96];
    snprintf(text, sizeof text, "GetValue-size %d dose not match data-size %d", static_cast<int>(size),
             static_cast<int>(size_));
    ThrowHResult(E_INVALIDARG, where, text);
  }
  memcpy(data, data_, static_cast<size_t>(size_));
  return size_;
}

HRESULT CValueDataBuffer::GetType(GUID* type, const SourceLocation& where) const {
  if (type == nullptr) ThrowHResult(E_POINTER, where, "type");
  *type = data_ != nullptr ? type_ : GUID_NULL;
  return S_OK;
}

namespace {

// Copies the numbers out first because the payloads are plain bytes and need not be aligned for
// Number. Both must hold at least sizeof(Number) bytes.
template <class Number>
int32_t CompareNumbers(const void* a, const void* b) {
  Number x;
  Number y;
  memcpy(&x, a, sizeof x);
  memcpy(&y, b, sizeof y);
  if (x > y) return 1;
  if (x < y) return -1;
  return 0;  // equal, or unordered (NaN)
}

}  // namespace

// Orders by the type's bytes, then by size, then by payload. The byte comparisons come from
// memcmp, so rely on the sign of the result, not on its amount. Past the size tests both payloads
// are equally long, so checking size_ covers the other side too.
int32_t CValueDataBuffer::CompareWith(const GUID& otherType, const void* otherData, int32_t otherSize) const {
  const int byType = memcmp(&type_, &otherType, sizeof(GUID));
  if (byType != 0) return byType;
  if (size_ < otherSize) return -1;
  if (size_ > otherSize) return 1;
  if (size_ == 0) return 0;
  // A float payload shorter than one number compares by its bytes: there is
  // no number to read.
  if (type_ == ValueType_FLOAT32 && size_ >= static_cast<int32_t>(sizeof(float))) {
    return CompareNumbers<float>(data_, otherData);
  }
  if (type_ == ValueType_FLOAT64 && size_ >= static_cast<int32_t>(sizeof(double))) {
    return CompareNumbers<double>(data_, otherData);
  }
  return memcmp(data_, otherData, static_cast<size_t>(size_));
}

}  // namespace Building

namespace {

using Building::CValueDataBuffer;

constexpr char kFile[] = "..\\..\\src\\ObjectValue";
// Compare reports its null arguments under this file and the function name below, not under the
// value class's own.
constexpr char kBufferFile[] = "..\\..\\src\\RudoviCValueDataBuffer";
constexpr char kCompareArgs[] = "Korval::Tessark::Building::CValueDataBuffer::Compare";

// The qualified operation names of one value class, as trace locations.
struct ValueNames {
  const char* getValue;
  const char* setValue;
  const char* getType;
  const char* compare;
  const char* clone;
  const char* cloneText;
};

constexpr ValueNames kValueNames = {
    "Korval::Tessark::`anonymous-namespace'::T_Value::GetValue",
    "Korval::Tessark::`anonymous-namespace'::T_Value::SetValue",
    "Korval::Tessark::`anonymous-namespace'::T_Value::GetType",
    "Korval::Tessark::`anonymous-namespace'::T_Value::Compare",
    "Korval::Tessark::`anonymous-namespace'::T_Value::Clone",
    "new T_Value",
};
constexpr ValueNames kReadonlyNames = {
    "Korval::Tessark::`anonymous-namespace'::T_ReadonlyValue::GetValue",
    "Korval::Tessark::`anonymous-namespace'::T_ReadonlyValue::SetValue",
    "Korval::Tessark::`anonymous-namespace'::T_ReadonlyValue::GetType",
    "Korval::Tessark::`anonymous-namespace'::T_ReadonlyValue::Compare",
    "Korval::Tessark::`anonymous-namespace'::T_ReadonlyValue::Clone",
    "new T_ReadonlyValue",
};

// What both value classes share; Derived names its identity (kClsid,
// kObjectName, kNames) and, for the read-only class, refuses a second
// assignment in CheckAssignable.
template <class Derived, class... Interfaces>
class TValueBase : public TComObject<Derived, Interfaces...> {
 public:
  // The pattern of the locked methods here: the lock guard lives inside the lambda, so a throw has
  // already unlocked the value by the time Guarded logs it and returns its code.
  HRESULT STDMETHODCALLTYPE GetValue(REFGUID type, void* data, int32_t size) override {
    const SourceLocation here = TESSARK_HERE(kFile, Derived::kNames.getValue);
    return Guarded(here, [&] {
      TSpinLockGuard lock(&lock_);
      return data_.GetValue(type, data, size, here);
    });
  }
  HRESULT STDMETHODCALLTYPE SetValue(REFGUID type, const void* data, int32_t size) override {
    const SourceLocation here = TESSARK_HERE(kFile, Derived::kNames.setValue);
    return Guarded(here, [&] {
      TSpinLockGuard lock(&lock_);
      // Tested under the same lock as the assignment. Otherwise two threads could both find a
      // read-only value empty and both assign it. The call is resolved at compile time through
      // Derived, so each value class must supply the method.
      static_cast<Derived*>(this)->CheckAssignable(here);
      return data_.SetValue(type, data, size, here);
    });
  }
  HRESULT STDMETHODCALLTYPE GetType(GUID* type) override {
    const SourceLocation here = TESSARK_HERE(kFile, Derived::kNames.getType);
    return Guarded(here, [&] {
      TSpinLockGuard lock(&lock_);
      return data_.GetType(type, here);
    });
  }

  // The other value is read before this one's lock is taken: the lock is not
  // re-entrant, so holding it across the other's calls would hang a value
  // compared with itself, and two values comparing each other at once.
  HRESULT STDMETHODCALLTYPE Compare(IUnknown* other, int32_t* result) override {
    const SourceLocation here = TESSARK_HERE(kFile, Derived::kNames.compare);
    return Guarded(here, [&] {
      if (other == nullptr) ThrowHResult(E_POINTER, TESSARK_HERE(kBufferFile, kCompareArgs), "pv");
      if (result == nullptr) ThrowHResult(E_POINTER, TESSARK_HERE(kBufferFile, kCompareArgs), "result");
      // Going through IValue lets any component with that interface be compared, not just the two
      // classes here.
      TComPtr<IValue> otherValue;
      HRESULT hr = QueryInto(other, otherValue);
      if (FAILED(hr)) ThrowHResult(hr, here, "pv->QueryInterface(IID_IValue, (void**)&BValue)");
      GUID otherType = GUID_NULL;
      hr = otherValue->GetType(&otherType);
      if (FAILED(hr)) ThrowHResult(hr, here, "BValue->GetType(&BType)");
      // Different types already decide the order, so the other's payload is not fetched.
      if (TypeDiffers(otherType)) {
        *result = CompareLocked(otherType, nullptr, 0);
        return S_OK;
      }
      // Asks for the byte count first. For a datum of 8 bytes this returns 8, the buffer gets 8
      // bytes and the second call fetches them; for 0 the second call is skipped.
      const HRESULT size = otherValue->GetValue(otherType, nullptr, 0);
      if (FAILED(size)) ThrowHResult(size, here, "BValue->GetValue(BType, NULL, 0)");
      TStackBuffer buffer;
      if (FAILED(buffer.Alloc(size))) ThrowHResult(E_OUTOFMEMORY, here, "StackBuffer.Alloc( Size )");
      if (size > 0) {
        hr = otherValue->GetValue(otherType, buffer.Data(), size);
        if (FAILED(hr)) ThrowHResult(hr, here, "BValue->GetValue(BType, Buf, Size)");
      }
      *result = CompareLocked(otherType, buffer.Data(), size);
      return S_OK;
    });
  }

  // Makes a new object of the same class with its own copy of type and bytes; the name is not
  // carried over. Assign writes to the copy's buffer directly, past CheckAssignable, so the clone
  // of a filled read-only value is filled and refuses assignment as well.
  HRESULT STDMETHODCALLTYPE Clone(REFIID riid, void** ppv) override {
    const SourceLocation here = TESSARK_HERE(kFile, Derived::kNames.clone);
    return Guarded(here, [&] {
      if (ppv == nullptr) ThrowHResult(E_POINTER, here, "ppv");
      Derived* copy = new Derived();
      if (copy == nullptr) ThrowHResult(E_OUTOFMEMORY, here, Derived::kNames.cloneText);
      copy->AddRef();
      TComPtr<IValue> holder(copy);
      HRESULT hr;
      {
        // Locking the source is enough: nobody else knows the copy yet. The guard ends before the
        // failure test, so the throw happens unlocked.
        TSpinLockGuard lock(&lock_);
        hr = copy->data_.Assign(data_);
      }
      if (FAILED(hr)) ThrowHResult(hr, here, "CloneObject->mData.Assign(mData)");
      return copy->QueryInterface(riid, ppv);
    });
  }

  HRESULT STDMETHODCALLTYPE SetName(const char* name) override { return name_.Set(name); }
  HRESULT STDMETHODCALLTYPE GetName(char* buffer, int32_t capacity) override { return name_.Get(buffer, capacity); }
  HRESULT STDMETHODCALLTYPE GetObjectCLSID(GUID* id) override { return AnswerObjectCLSID(Derived::kClsid, id); }
  HRESULT STDMETHODCALLTYPE GetObjectName(char* buffer, int32_t capacity) override {
    return AnswerObjectName(Derived::kObjectName, buffer, capacity);
  }

 protected:
  TValueBase() : TComObject<Derived, Interfaces...>(Derived::kClsid) {}

  bool TypeDiffers(const GUID& otherType) {
    TSpinLockGuard lock(&lock_);
    return memcmp(&data_.Type(), &otherType, sizeof(GUID)) != 0;
  }
  int32_t CompareLocked(const GUID& otherType, const void* otherData, int32_t otherSize) {
    // Without the other's bytes (otherSize 0) the payload is never read.
    TSpinLockGuard lock(&lock_);
    return data_.CompareWith(otherType, otherData, otherSize);
  }

  volatile LONG lock_ = 0;
  CValueDataBuffer data_;
  TObjectName name_;
};

// The value that can be changed at will. Beyond the shared methods it exposes its storage and
// offers the sized block copies of IValueStream; the calls that need a stream position or access
// flags are refused.
class T_Value final : public TValueBase<T_Value, IValue, INamedObject, IObjectIdentity, IComparable, ICloneable,
                                        IValueBuffer, IValueStream> {
 public:
  static constexpr const GUID& kClsid = CLSID_Value;
  static constexpr char kObjectName[] = "Value";
  static constexpr const ValueNames& kNames = kValueNames;

  // The hook that SetValue calls in TValueBase; empty because a T_Value may be assigned any number
  // of times.
  void CheckAssignable([[maybe_unused]] const SourceLocation& where) {}

  // IValueStream answers to a second identifier as well. The cast selects that interface's part of
  // the object, and null means that the identifier is not known here either.
  IUnknown* FindExtraInterface(REFIID riid) {
    return riid == IValueStream::kIid2 ? static_cast<IValueStream*>(this) : nullptr;
  }

  // Hands out the storage itself, not a copy. The pointer goes stale once a SetValue, SetSize or
  // CopyFrom with another size releases the block. Either output may be null if it is not wanted.
  HRESULT STDMETHODCALLTYPE GetBuffer(void** data, int64_t* size) override {
    if (data != nullptr) *data = data_.Data();
    if (size != nullptr) *size = data_.Size();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Read([[maybe_unused]] void* data, [[maybe_unused]] uint64_t size,
                                 [[maybe_unused]] uint64_t* done) override {
    return Refuse("Korval::Tessark::`anonymous-namespace'::T_Value::Read", "Read");
  }
  HRESULT STDMETHODCALLTYPE Write([[maybe_unused]] const void* data, [[maybe_unused]] uint64_t size,
                                  [[maybe_unused]] uint64_t* done) override {
    return Refuse("Korval::Tessark::`anonymous-namespace'::T_Value::Write", "Write");
  }
  HRESULT STDMETHODCALLTYPE SetPosition([[maybe_unused]] int64_t position, [[maybe_unused]] int32_t origin) override {
    return Refuse("Korval::Tessark::`anonymous-namespace'::T_Value::SetPosition", "SetPosition");
  }
  HRESULT STDMETHODCALLTYPE GetPosition([[maybe_unused]] int64_t* position) override {
    return Refuse("Korval::Tessark::`anonymous-namespace'::T_Value::GetPosition", "GetPosition");
  }
  HRESULT STDMETHODCALLTYPE GetAccessFlags([[maybe_unused]] uint32_t* flags) override {
    return Refuse("Korval::Tessark::`anonymous-namespace'::T_Value::GetAccessFlags", "GetAccessFlags");
  }

  HRESULT STDMETHODCALLTYPE SetSize(uint64_t size) override {
    const SourceLocation here = TESSARK_HERE(kFile, "Korval::Tessark::`anonymous-namespace'::T_Value::SetSize");
    return Guarded(here, [&] {
      if (size >= kMaxSize) ThrowHResult(E_INVALIDARG, here, "size too large");
      const HRESULT hr = data_.AllocBuffer(static_cast<int32_t>(size));
      if (FAILED(hr)) ThrowHResult(hr, here, "SetSize");
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE GetSize(int64_t* size) override {
    const SourceLocation here = TESSARK_HERE(kFile, "Korval::Tessark::`anonymous-namespace'::T_Value::GetSize");
    return Guarded(here, [&] {
      if (size == nullptr) ThrowHResult(E_POINTER, here, "pSize");
      *size = data_.Size();
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE CopyTo(void* destination, uint64_t start, uint64_t size) override {
    const SourceLocation here = TESSARK_HERE(kFile, "Korval::Tessark::`anonymous-namespace'::T_Value::CopyTo");
    return Guarded(here, [&] {
      if (destination == nullptr) ThrowHResult(E_POINTER, here, "pData");
      TSpinLockGuard lock(&lock_);
      const uint64_t current = static_cast<uint64_t>(data_.Size());
      // The order keeps the sum from wrapping: by the time it is formed, start and size are both
      // below 2^31. With 8 bytes stored, start 4 with size 4 passes and size 5 is refused. Start 8
      // is refused even for size 0, so nothing can be copied from an empty value.
      if (start >= current || size >= kMaxSize || start + size > current) {
        ThrowHResult(E_INVALIDARG, here, "startIndex, size");
      }
      memcpy(destination, static_cast<const unsigned char*>(data_.Data()) + start, static_cast<size_t>(size));
      return S_OK;
    });
  }
  // Replaces the whole payload, hence start must be 0, and the value takes on the new size. The
  // type stays what it was. A null source is refused even when size is 0.
  HRESULT STDMETHODCALLTYPE CopyFrom(const void* source, uint64_t start, uint64_t size) override {
    const SourceLocation here = TESSARK_HERE(kFile, "Korval::Tessark::`anonymous-namespace'::T_Value::CopyFrom");
    return Guarded(here, [&] {
      if (source == nullptr) ThrowHResult(E_POINTER, here, "pData");
      if (start != 0) ThrowHResult(E_INVALIDARG, here, "startIndex, size");
      TSpinLockGuard lock(&lock_);
      if (size >= kMaxSize) ThrowHResult(E_INVALIDARG, here, "startIndex, size");
      const HRESULT hr = data_.AllocBuffer(static_cast<int32_t>(size));
      if (FAILED(hr)) ThrowHResult(hr, here, "SetSize");
      if (size > 0) memcpy(data_.Data(), source, static_cast<size_t>(size));
      return S_OK;
    });
  }

 private:
  // The first size refused. 2147483647 still fits the buffer's int32_t, while 2147483648 would
  // turn negative in the cast, so the limit is tested before each cast.
  static constexpr uint64_t kMaxSize = uint64_t{1} << 31;

  // Throws inside Guarded instead of returning E_NOTIMPL outright, so that a refused call is
  // logged under its own name. The lambda states its return type because it has no return
  // statement to deduce it from.
  static HRESULT Refuse(const char* function, const char* what) {
    const SourceLocation here = TESSARK_HERE(kFile, function);
    return Guarded(here, [&]() -> HRESULT { ThrowHResult(E_NOTIMPL, here, what); });
  }
};

// Leaves out IValueBuffer and IValueStream: GetBuffer, SetSize and CopyFrom would change the datum
// without passing CheckAssignable.
class T_ReadonlyValue final
    : public TValueBase<T_ReadonlyValue, IValue, IComparable, ICloneable, INamedObject, IObjectIdentity> {
 public:
  static constexpr const GUID& kClsid = CLSID_ReadOnlyValue;
  static constexpr char kObjectName[] = "ReadOnlyValue";
  static constexpr const ValueNames& kNames = kReadonlyNames;

  // The first assignment sticks.
  void CheckAssignable(const SourceLocation& where) {
    // Runs before SetValue looks at the type, so clearing a filled value with GUID_NULL is refused
    // too.
    if (data_.HoldsData()) ThrowHResult(E_ACCESSDENIED, where, "Value is Readonly");
  }
};

}  // namespace

// The value comes without a datum; fill it with SetValue. Failures of CreateClassObject are passed
// on, E_POINTER for a null argument among them.
HRESULT CreateValue(IValue** value) {
  return CreateClassObject(CLSID_Value, IID_IValue, reinterpret_cast<void**>(value));
}

// The caller fills it with one SetValue; after that the content is fixed for the life of the
// object.
HRESULT CreateReadOnlyValue(IValue** value) {
  return CreateClassObject(CLSID_ReadOnlyValue, IID_IValue, reinterpret_cast<void**>(value));
}

}  // namespace Korval::Tessark

// Makes both classes known under the identifiers that CreateValue and CreateReadOnlyValue ask for.
// The lines stand outside the namespace, hence the fully qualified names.
TESSARK_REGISTER_CLASS(Value, ::Korval::Tessark::T_Value, ::Korval::Tessark::CLSID_Value, "Value")
TESSARK_REGISTER_CLASS(ReadOnlyValue, ::Korval::Tessark::T_ReadonlyValue, ::Korval::Tessark::CLSID_ReadOnlyValue,
                       "Read-Only Value")
