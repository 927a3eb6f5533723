#include "values/vector_nodes.h"

#include <cstring>

#include "core/errors.h"
#include "values/value_request.h"

namespace database {
namespace {

template <class E>
bool IsBin() {
  return sizeof(E) == 1;
}

// Negative offsets count from the end (-1 is the end itself); then a negative
// count reaches from the offset to the end (-1 is everything). Worked in 64
// bits so that no sum wraps.
struct Range {
  int64_t offset;
  int64_t count;
};

Range Normalise(const T_RangeArgs& args, int32_t n) {
  Range range{args.offset, args.count};
  if (range.offset < 0) range.offset += int64_t{n} + 1;
  if (range.count < 0) range.count += int64_t{n} - range.offset + 1;
  return range;
}

// Every way a vector gets its elements from a caller (made, written whole,
// inserted into) stays within the size a resize may reach, rather than
// asking the pool for gigabytes a count claims; a count of 0 or less still
// gives an empty value.
void CheckElementCount(int64_t count) {
  if (count > kLargestVectorResize) ThrowDatabaseError(kErrVectorRange);
}

// A range that must lie inside the value (checkout, remove).
bool Inside(const Range& range, int32_t n) {
  return range.count >= 0 && range.offset >= 0 && range.offset + range.count <= n;
}

// A range that starts inside the value or at its end (insert, overwrite).
bool StartsInside(const Range& range, int32_t n) {
  return range.count >= 0 && range.offset >= 0 && range.offset <= n;
}

template <class E>
void Checkout(const T_ValueArray<E>& array, const T_RangeArgs& args) {
  const Range range = Normalise(args, array.Count());
  if (range.count == 0) return;
  if (!Inside(range, array.Count())) ThrowDatabaseError(kErrVectorRange);
  RequireMemory(args.data, range.count);
  std::memcpy(args.data, array.Data() + range.offset, static_cast<size_t>(range.count) * sizeof(E));
}

template <class E>
void Insert(T_ValueArray<E>& array, const T_RangeArgs& args, bool overwrite) {
  const Range range = Normalise(args, array.Count());
  if (range.count == 0) return;
  if (!StartsInside(range, array.Count())) ThrowDatabaseError(kErrVectorRange);
  if (!overwrite || range.offset + range.count > array.Count()) {
    CheckElementCount(overwrite ? range.offset + range.count : array.Count() + range.count);
  }
  const E* data = static_cast<const E*>(args.data);
  const auto offset = static_cast<int32_t>(range.offset);
  const auto count = static_cast<int32_t>(range.count);
  if (overwrite) {
    array.Overwrite(offset, data, count);
  } else {
    array.Insert(offset, data, count);
  }
}

template <class E>
void Remove(T_ValueArray<E>& array, const T_RangeArgs& args) {
  const Range range = Normalise(args, array.Count());
  if (range.count == 0) return;
  if (!Inside(range, array.Count())) ThrowDatabaseError(kErrVectorRange);
  if (range.count == array.Count()) {
    array.Clear();
  } else {
    array.Erase(static_cast<int32_t>(range.offset), static_cast<int32_t>(range.count));
  }
}

template <class E>
void Resize(T_ValueArray<E>& array, int32_t size) {
  if (size < 0 || size > kLargestVectorResize) ThrowDatabaseError(kErrVectorRange);
  const int32_t n = array.Count();
  if (size == 0) {
    array.Clear();
  } else if (size > n) {
    array.InsertZeros(n, size - n);
  } else if (size < n) {
    array.Erase(size, n - size);
  }
}

template <class E>
void Find(const T_ValueArray<E>& array, T_FindArgs& args) {
  args.result = -1;
  const int64_t n = array.Count();
  const int64_t step = args.step;
  const int64_t length = args.pattern_length;
  const int64_t offset = args.offset;
  if (step <= 0) ThrowDatabaseError(kErrVectorRange);
  int64_t candidates = args.candidates;
  if (candidates < 0) {
    candidates = (n - offset + step - 1) / step;
    if (length > step) --candidates;
  }
  if (length == 0 || offset < 0 || length < 0 || candidates < 0 ||
      offset + step * (candidates - 1) > n) {
    ThrowDatabaseError(kErrVectorRange);
  }
  RequireMemory(args.pattern, length);
  const E* elements = array.Data();
  const E* pattern = static_cast<const E*>(args.pattern);
  for (int64_t k = 0; k < candidates; ++k) {
    const int64_t start = offset + k * step;
    // Elements past the end never match.
    if (start + length > n) continue;
    if (std::memcmp(elements + start, pattern, static_cast<size_t>(length) * sizeof(E)) == 0) {
      args.result = static_cast<int32_t>(start);
      return;
    }
  }
}

}  // namespace

template <class E, BuiltinKind K>
void T_VectorNode<E, K>::ReadRequest(T_ValueRequest& request) {
  const bool own_type = request.HasType(BuiltinTypeAtom(K)) && request.payload != nullptr;
  switch (request.Op()) {
    case OpSize:
      request.Payload<int32_t>() = array_.Count();
      return;
    case OpCheckout:
      if (!own_type) ThrowDatabaseError(kErrReadType);
      Checkout(array_, request.Payload<T_RangeArgs>());
      return;
    case OpFind:
      if (!own_type) ThrowDatabaseError(kErrReadType);
      Find(array_, request.Payload<T_FindArgs>());
      return;
    case OpValue:
      break;
    default:
      ThrowDatabaseError(kErrNotSupported);
  }
  // Only bytes are read whole.
  if (!IsBin<E>()) ThrowDatabaseError(kErrNotSupported);
  if (!request.HasType(BuiltinTypeAtom(K))) ThrowDatabaseError(kErrReadType);
  const T_DataBuffer& buffer = request.Payload<T_DataBuffer>();
  if (array_.Count() > buffer.size) ThrowDatabaseError(kErrBufferTooSmall);
  if (array_.Count() > 0)
    std::memcpy(buffer.data, array_.Data(), static_cast<size_t>(array_.Count()));
}

template <class E, BuiltinKind K>
void T_VectorNode<E, K>::WriteRequest(T_ValueRequest& request) {
  const bool own_type = request.HasType(BuiltinTypeAtom(K)) && request.payload != nullptr;
  switch (request.Op()) {
    case OpSize:
      Resize(array_, request.Payload<int32_t>());
      return;
    case OpInsert:
    case OpOverwrite:
      if (!own_type) ThrowDatabaseError(kErrWriteType);
      Insert(array_, request.Payload<T_RangeArgs>(), request.Op() == OpOverwrite);
      return;
    case OpRemove:
      if (!own_type) ThrowDatabaseError(kErrWriteType);
      Remove(array_, request.Payload<T_RangeArgs>());
      return;
    case OpValue:
      break;
    default:
      ThrowDatabaseError(kErrNotSupported);
  }
  if (!IsBin<E>()) ThrowDatabaseError(kErrNotSupported);
  if (!request.HasType(BuiltinTypeAtom(K))) ThrowDatabaseError(kErrWriteType);
  const T_DataBuffer& buffer = request.Payload<T_DataBuffer>();
  CheckElementCount(buffer.size);
  array_.Assign(static_cast<const E*>(buffer.data), buffer.size);
}

template class T_VectorNode<uint8_t, BuiltinKind::kBin>;
template class T_VectorNode<int32_t, BuiltinKind::kIntVec>;

// A new value of a negative count is refused (no range has a negative
// length), not made empty as if the caller had asked for nothing.
void CheckNewCount(int32_t count) {
  if (count < 0) ThrowDatabaseError(kErrVectorRange);
  CheckElementCount(count);
}

NodeHolder NewBinNode(const void* data, int32_t count) {
  CheckNewCount(count);
  return NodeHolder(new T_BinNode(static_cast<const uint8_t*>(data), count));
}

NodeHolder NewIntVecNode(const int32_t* data, int32_t count) {
  CheckNewCount(count);
  return NodeHolder(new T_IntVecNode(data, count));
}

}  // namespace database
