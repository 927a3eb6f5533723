// What the value kinds put into a stream and take from it. Every kind writes
// only its value; the container's record carries its type and name.
#include <cstring>
#include <string>

#include "core/root.h"
#include "streams/stream_persistent.h"
#include "values/scalar_nodes.h"
#include "values/vector_nodes.h"

namespace database {
namespace {

void WriteNumber(T_POStream& stream, int32_t value) { stream.WriteInt32(value); }
void WriteNumber(T_POStream& stream, int64_t value) { stream.WriteInt64(value); }
void WriteNumber(T_POStream& stream, double value) { stream.WriteDouble(value); }
void ReadNumber(T_PIStream& stream, int32_t& value) { value = stream.ReadInt32(); }
void ReadNumber(T_PIStream& stream, int64_t& value) { value = stream.ReadInt64(); }
void ReadNumber(T_PIStream& stream, double& value) { value = stream.ReadDouble(); }

// Elements in stream order: bytes as they are, integers big-endian.
void WriteElements(T_POStream& stream, const uint8_t* data, int32_t count) {
  stream.WriteBytes(data, count);
}
void WriteElements(T_POStream& stream, const int32_t* data, int32_t count) {
  constexpr int32_t kChunk = 4096;
  uint8_t bytes[kChunk * 4];
  for (int32_t done = 0; done < count;) {
    int32_t n = count - done < kChunk ? count - done : kChunk;
    for (int32_t i = 0; i < n; ++i) StoreBigEndian32(bytes + 4 * i, uint32_t(data[done + i]));
    stream.WriteBytes(bytes, n * 4);
    done += n;
  }
}
void FromStreamOrder(uint8_t*, int32_t) {}
void FromStreamOrder(int32_t* data, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    data[i] = int32_t(LoadBigEndian32(reinterpret_cast<const uint8_t*>(data + i)));
  }
}

}  // namespace

template <class T, BuiltinKind K>
void T_NumberNode<T, K>::Save(T_POStream& stream) {
  WriteNumber(stream, value_);
}

template <class T, BuiltinKind K>
void T_NumberNode<T, K>::Load(T_PIStream& stream) {
  ReadNumber(stream, value_);
}

template void T_IntNode::Save(T_POStream&);
template void T_IntNode::Load(T_PIStream&);
template void T_QuadNode::Save(T_POStream&);
template void T_QuadNode::Load(T_PIStream&);
template void T_FloatNode::Save(T_POStream&);
template void T_FloatNode::Load(T_PIStream&);

void T_StringNode::Save(T_POStream& stream) {
  const char* text = Text();
  stream.WriteText(text ? text : "", text ? std::strlen(text) : 0);
}

void T_StringNode::Load(T_PIStream& stream) {
  // Bounded by the bytes left in the record, not by the limit of names: a
  // long text loads back whole.
  std::string spill;
  T_PIStream::T_TextView text;
  stream.ReadLongTextView(spill, text);
  SetText(text.data, text.size);
}

void T_TypeNode::Save(T_POStream& stream) {
  if (type_) {
    stream.WriteAtom(*type_);
  } else {
    stream.WriteText("", 0);
  }
}

void T_TypeNode::Load(T_PIStream& stream) {
  // A type name is bounded like a "string" value, by the bytes left.
  std::string name;
  stream.ReadLongText(name);
  AtomRef bound(NewBoundAtom(stream.LibraryRoot().Names().FindOrAdd(name.c_str())));
  // Changed in place: every holder of this atom object sees the new name.
  if (type_) {
    AssignAtom(*type_, *bound);
  } else {
    type_ = bound;
  }
}

template <class E, BuiltinKind K>
void T_VectorNode<E, K>::Save(T_POStream& stream) {
  stream.WriteUInt32(uint32_t(array_.Count()));
  WriteElements(stream, array_.Data(), array_.Count());
}

template <class E, BuiltinKind K>
void T_VectorNode<E, K>::Load(T_PIStream& stream) {
  array_.Clear();
  uint32_t count = stream.ReadUInt32();
  if (count == 0) return;
  E* room = nullptr;
  stream.ReadBlock(count, sizeof(E), [&](size_t) -> void* {
    array_.Assign(nullptr, int32_t(count));
    room = const_cast<E*>(array_.Data());
    return room;
  });
  FromStreamOrder(room, int32_t(count));
}

template void T_BinNode::Save(T_POStream&);
template void T_BinNode::Load(T_PIStream&);
template void T_IntVecNode::Save(T_POStream&);
template void T_IntVecNode::Load(T_PIStream&);

}  // namespace database
