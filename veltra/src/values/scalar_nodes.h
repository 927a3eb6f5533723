// The scalar value kinds: "int" (also the 1-bit values), "quad", "float",
// "string" and "type". Each is a leaf that holds one value and answers the
// value requests, converting between its own value and the other scalar
// forms.
#ifndef VELTRA_SRC_VALUES_SCALAR_NODES_H_
#define VELTRA_SRC_VALUES_SCALAR_NODES_H_

#include <cstdint>

#include "base/string.h"
#include "core/name_atom.h"
#include "core/node.h"
#include "core/type_registry.h"

namespace database {

struct T_ValueRequest;

// "int", "quad" and "float": a number of type T whose kind is K.
template <class T, BuiltinKind K>
class T_NumberNode : public T_Node {
 public:
  explicit T_NumberNode(T value = T()) : value_(value) {}

  NodeHolder Clone() override { return NodeHolder(new T_NumberNode(value_)); }
  T_NameAtom* TypeAtom() const override { return BuiltinTypeAtom(K); }
  void ReadRequest(T_ValueRequest& request) override;
  void WriteRequest(T_ValueRequest& request) override;
  void Save(T_POStream& stream) override;  // stream_nodes_values.cc
  void Load(T_PIStream& stream) override;

  T Value() const { return value_; }

 private:
  T value_;
};

using T_IntNode = T_NumberNode<int32_t, BuiltinKind::kInt>;
using T_QuadNode = T_NumberNode<int64_t, BuiltinKind::kQuad>;
using T_FloatNode = T_NumberNode<double, BuiltinKind::kFloat>;

class T_StringNode : public T_Node {
 public:
  // A null text gives a node without text, which reads as the empty text.
  explicit T_StringNode(const char* text = nullptr);
  ~T_StringNode() override;

  NodeHolder Clone() override;
  T_NameAtom* TypeAtom() const override { return BuiltinTypeAtom(BuiltinKind::kString); }
  void ReadRequest(T_ValueRequest& request) override;
  void WriteRequest(T_ValueRequest& request) override;
  void Save(T_POStream& stream) override;  // stream_nodes_values.cc
  void Load(T_PIStream& stream) override;

  // Null when the node has no text.
  const char* Text() const { return inline_used_ ? inline_ : heap_text_; }

 private:
  // Texts this short live in the node itself: most values are short, and a
  // load makes one node per value. The node stays at 56 bytes.
  static constexpr size_t kInlineText = 30;

  // The `length` bytes at `text` (no NUL among them) become the text.
  void SetText(const char* text, size_t length);
  void SetText(const char* text);

  char* heap_text_ = nullptr;  // process heap; longer texts
  bool inline_used_ = false;
  char inline_[kInlineText + 1];
};

class T_TypeNode : public T_Node {
 public:
  // Holds one count of the atom.
  explicit T_TypeNode(T_NameAtom* type);

  NodeHolder Clone() override { return NodeHolder(new T_TypeNode(type_.Get())); }
  T_NameAtom* TypeAtom() const override { return BuiltinTypeAtom(BuiltinKind::kType); }
  void ReadRequest(T_ValueRequest& request) override;
  void WriteRequest(T_ValueRequest& request) override;
  void Save(T_POStream& stream) override;  // stream_nodes_values.cc
  void Load(T_PIStream& stream) override;

  T_NameAtom* HeldType() const { return type_.Get(); }

 private:
  AtomRef type_;
};

// Construction; each answers the new, unattached node (std::bad_alloc when
// the block pool has no memory).
NodeHolder NewIntNode(int32_t value);
NodeHolder NewQuadNode(int64_t value);
NodeHolder NewFloatNode(double value);
NodeHolder NewStringNode(const char* text);
// The name's atom, found or added in the root's name registry (null is the
// empty name).
NodeHolder NewTypeNode(const char* type_name);
NodeHolder NewTypeNodeFromAtom(T_NameAtom* type);

// The "type" kind's factory: it also holds the "string" atom with which type
// nodes recognise requests for their name as text.
class T_TypeNodeFactory : public T_TypeFactory {
 public:
  T_TypeNodeFactory(T_NameAtom* type, T_NameAtom* string_type);
  ~T_TypeNodeFactory() override;
  NodeHolder Create() override;

 private:
  AtomRef string_type_;
};

}  // namespace database

#endif  // VELTRA_SRC_VALUES_SCALAR_NODES_H_
