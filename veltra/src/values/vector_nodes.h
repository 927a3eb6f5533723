// The vector kinds: "bin" (bytes) and "intvec" (signed 32-bit integers).
// Both answer the range requests (checkout, insert, overwrite, remove, find)
// and size reads and resizes with the same rules; a "bin" can also be read
// and written whole.
#ifndef VELTRA_SRC_VALUES_VECTOR_NODES_H_
#define VELTRA_SRC_VALUES_VECTOR_NODES_H_

#include <cstdint>

#include "core/node.h"
#include "core/type_registry.h"
#include "values/value_array.h"

namespace database {

struct T_ValueRequest;

// The largest count a resize may ask for, the same number of elements for
// both kinds.
constexpr int32_t kLargestVectorResize = 0x400000;

template <class E, BuiltinKind K>
class T_VectorNode : public T_Node {
 public:
  T_VectorNode() = default;
  // count elements from data (zeros when data is null); 0 or less: empty.
  T_VectorNode(const E* data, int32_t count) { array_.Assign(data, count); }

  NodeHolder Clone() override { return NodeHolder(new T_VectorNode(array_.Data(), array_.Count())); }
  T_NameAtom* TypeAtom() const override { return BuiltinTypeAtom(K); }
  void ReadRequest(T_ValueRequest& request) override;
  void WriteRequest(T_ValueRequest& request) override;
  void Save(T_POStream& stream) override;  // stream_nodes_values.cc
  void Load(T_PIStream& stream) override;

  const T_ValueArray<E>& Elements() const { return array_; }

 private:
  T_ValueArray<E> array_;
};

using T_BinNode = T_VectorNode<uint8_t, BuiltinKind::kBin>;
using T_IntVecNode = T_VectorNode<int32_t, BuiltinKind::kIntVec>;

// Construction; std::bad_alloc when memory cannot be had.
NodeHolder NewBinNode(const void* data, int32_t count);
NodeHolder NewIntVecNode(const int32_t* data, int32_t count);

}  // namespace database

#endif  // VELTRA_SRC_VALUES_VECTOR_NODES_H_
