/*
 * Turns typed value calls into requests and hands them to the node a position designates. The
 * public functions pack their arguments into a payload on their own stack and pair it with a type
 * atom and a kind, and Read or Write wraps both in a header for the position. Except for link text
 * and link paths, RequestTarget first settles which node is meant. Answers come back through the
 * payload, and failures leave as exceptions.
 */
#include "values/value_request.h"

#include <new>

#include "core/errors.h"
#include "core/iterator.h"
#include "core/position.h"
#include "core/tree_shape.h"
#include "core/type_registry.h"

namespace database {

// False when either side is null, so a size request, which carries no atom, matches no type.
bool T_ValueRequest::HasType(const T_NameAtom* atom) const {
  const T_NameAtom* type = header->type.Get();
  return type != nullptr && atom != nullptr && AtomsEqual(*type, *atom);
}

namespace {

// Where a request goes: the given position, or, when it stands at a link,
// the position of the link's final target, owned here so that the caller's
// position stays where it is.
class RequestTarget {
 public:
  explicit RequestTarget(T_Position& at) : position_(&at) {
    if (!at.IsLink()) return;
    followed_ = at.Clone();
    FollowLinks(followed_);
    // Must precede get(): an empty holder would leave position_ null for operator* to dereference.
    if (!followed_) ThrowDatabaseError(kErrNotFound);
    position_ = followed_.get();
  }
  // Valid only while this object lives. A temporary inside a call's argument list lasts until that
  // call returns, which covers the whole request.
  T_Position& operator*() const { return *position_; }

 private:
  T_Position* position_;
  PositionHolder followed_;
};

T_NameAtom* VectorAtom(VectorType type) {
  return BuiltinTypeAtom(type == VectorType::kBin ? BuiltinKind::kBin : BuiltinKind::kIntVec);
}

void Read(T_Position& at, int32_t op, T_NameAtom* type, int32_t kind, void* payload) {
  T_RequestHeader header{op, AtomRef(type), kind};
  T_ValueRequest request{&header, payload};
  at.ReadRequest(request);
}

void Write(T_Position& at, int32_t op, T_NameAtom* type, int32_t kind, void* payload) {
  T_RequestHeader header{op, AtomRef(type), kind};
  T_ValueRequest request{&header, payload};
  // Noted before the write, so a write that throws has still been counted as a change.
  NoteTreeChange();
  at.WriteRequest(request, true);
}

// T must be the type the kind names, because the node stores through an untyped pointer: KindInt64
// with a 4-byte T would overrun value.
template <class T>
T ReadScalar(T_Position& at, BuiltinKind type, ValueKind kind) {
  T value{};
  Read(*RequestTarget(at), OpValue, BuiltinTypeAtom(type), kind, &value);
  return value;
}

template <class T>
void WriteScalar(T_Position& at, BuiltinKind type, ValueKind kind, T value) {
  Write(*RequestTarget(at), OpValue, BuiltinTypeAtom(type), kind, &value);
}

// Negative offsets and counts pass through unchanged, since only the node knows its element count.
void Range(T_Position& at, bool write, int32_t op, VectorType type, int32_t offset,
           const void* data, int32_t count) {
  T_RangeArgs args{offset, const_cast<void*>(data), count};
  if (write) {
    Write(*RequestTarget(at), op, VectorAtom(type), KindByType, &args);
  } else {
    Read(*RequestTarget(at), op, VectorAtom(type), KindByType, &args);
  }
}

}  // namespace

// For vectors this counts elements, not bytes: three int32 elements give 3.
int32_t ReadValueSize(T_Position& at) {
  int32_t size = 0;
  Read(*RequestTarget(at), OpSize, nullptr, KindByType, &size);
  return size;
}

// A vector grows with zeros at its end and shrinks from its end; 0 empties it, and a negative size
// is a range error.
void ResizeValue(T_Position& at, int32_t size) {
  Write(*RequestTarget(at), OpSize, nullptr, KindByType, &size);
}

int32_t ReadInt32Value(T_Position& at) {
  return ReadScalar<int32_t>(at, BuiltinKind::kInt, KindInt32);
}
void WriteInt32Value(T_Position& at, int32_t value) {
  WriteScalar(at, BuiltinKind::kInt, KindInt32, value);
}
int64_t ReadInt64Value(T_Position& at) {
  return ReadScalar<int64_t>(at, BuiltinKind::kQuad, KindInt64);
}
void WriteInt64Value(T_Position& at, int64_t value) {
  WriteScalar(at, BuiltinKind::kQuad, KindInt64, value);
}
double ReadDoubleValue(T_Position& at) {
  return ReadScalar<double>(at, BuiltinKind::kFloat, KindDouble);
}
void WriteDoubleValue(T_Position& at, double value) {
  WriteScalar(at, BuiltinKind::kFloat, KindDouble, value);
}

void ReadTextValue(T_Position& at, char* buffer, int32_t size) {
  RequireMemory(buffer, size);
  T_TextBuffer text{buffer, size};
  Read(*RequestTarget(at), OpValue, BuiltinTypeAtom(BuiltinKind::kString), KindText, &text);
}

void WriteTextValue(T_Position& at, const char* text, int32_t length) {
  T_TextBuffer payload{const_cast<char*>(text), length};
  Write(*RequestTarget(at), OpValue, BuiltinTypeAtom(BuiltinKind::kString), KindText, &payload);
}

// The byte count is not returned. A bin node copies nothing into a buffer that is too small and
// leaves the rest of a larger one untouched, so ask ReadValueSize first.
void ReadBinValue(T_Position& at, void* buffer, int32_t size) {
  RequireMemory(buffer, size);
  T_DataBuffer data{buffer, size};
  Read(*RequestTarget(at), OpValue, BuiltinTypeAtom(BuiltinKind::kBin), KindByType, &data);
}

void WriteBinValue(T_Position& at, const void* data, int32_t size) {
  T_DataBuffer payload{const_cast<void*>(data), size};
  Write(*RequestTarget(at), OpValue, BuiltinTypeAtom(BuiltinKind::kBin), KindByType, &payload);
}

void ReadTypedValue(T_Position& at, T_NameAtom* type, void* buffer, int32_t size) {
  T_DataBuffer data{buffer, size};
  Read(*RequestTarget(at), OpValue, type, KindByType, &data);
}

void WriteTypedValue(T_Position& at, T_NameAtom* type, const void* data, int32_t size) {
  T_DataBuffer payload{const_cast<void*>(data), size};
  Write(*RequestTarget(at), OpValue, type, KindByType, &payload);
}

// Uses the position itself, so a link answers for itself; ReadTextValue would ask its target.
void ReadLinkText(T_Position& at, char* buffer, int32_t size) {
  RequireMemory(buffer, size);
  T_TextBuffer text{buffer, size};
  Read(at, OpValue, BuiltinTypeAtom(BuiltinKind::kString), KindText, &text);
}

// The payload is the path object itself, not a buffer describing it.
void WriteLinkPath(T_Position& at, T_Path* path) {
  Write(at, OpValue, BuiltinTypeAtom(BuiltinKind::kLink), KindByType, path);
}

// With 5 elements, offset 2 and count -1 copy 3 elements: -1 + 5 - 2 + 1.
void CheckoutVector(T_Position& at, VectorType type, int32_t offset, void* buffer, int32_t count) {
  Range(at, false, OpCheckout, type, offset, buffer, count);
}
void InsertVector(T_Position& at, VectorType type, int32_t offset, const void* data,
                  int32_t count) {
  Range(at, true, OpInsert, type, offset, data, count);
}
// Only the start must lie within the value or at its end: with 5 elements, offset 4 and count 3
// are accepted.
void OverwriteVector(T_Position& at, VectorType type, int32_t offset, const void* data,
                     int32_t count) {
  Range(at, true, OpOverwrite, type, offset, data, count);
}
void RemoveVector(T_Position& at, VectorType type, int32_t offset, int32_t count) {
  Range(at, true, OpRemove, type, offset, nullptr, count);
}

// Tries offset, offset + step and so on, and returns an index counted from the vector's start.
// Unlike in range requests, a negative offset is refused.
int32_t FindInVector(T_Position& at, VectorType type, int32_t offset, int32_t candidates,
                     int32_t step, const void* pattern, int32_t pattern_length) {
  T_FindArgs args{offset, pattern, pattern_length, candidates, step, -1};
  Read(*RequestTarget(at), OpFind, VectorAtom(type), KindByType, &args);
  return args.result;
}

T_String ReadValueAsString(T_Position& at) {
  // Resolved once, so the size query and every retry address the same node.
  RequestTarget target(at);
  // The size answer of a number is its width in bytes, not the length of its
  // text, so a buffer of that size is only a first guess: it grows until the
  // text fits. A kind whose text never fits ends at the limit with code 15.
  constexpr int32_t kLongestText = 1 << 20;
  const int32_t size = ReadValueSize(*target);
  int32_t capacity = size > 0 ? size : 0;
  for (;;) {
    T_String buffer = string_init_size(static_cast<uint64_t>(capacity), kCodePageSystem);
    if (string_isnull(buffer)) throw std::bad_alloc();
    // The capacity excludes the terminator, the payload size includes it.
    T_TextBuffer text{string_text(buffer), capacity + 1};
    try {
      Read(*target, OpValue, BuiltinTypeAtom(BuiltinKind::kString), KindText, &text);
    } catch (const error_type& error) {
      if (error.code != kErrBufferTooSmall || capacity >= kLongestText) throw;
      // Small sizes jump to 64, as doubling 0 would never grow. An int of size 4 tries 4, then 64;
      // 600000 goes straight to the limit, not past it.
      capacity = capacity < 32 ? 64 : (capacity > kLongestText / 2 ? kLongestText : 2 * capacity);
      continue;
    }
    // Copied from the terminated text, because the buffer's length is the guessed capacity.
    T_String result(string_text(buffer), kCodePageSystem);
    if (string_isnull(result)) throw std::bad_alloc();
    return result;
  }
}

}  // namespace database
