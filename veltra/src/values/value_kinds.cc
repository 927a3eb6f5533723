// The factories of the value kinds, asked for by the registration of the
// built-in types.
#include "core/type_registry.h"
#include "values/scalar_nodes.h"
#include "values/vector_nodes.h"

namespace database {
namespace {

// Makes nodes of one kind with their default value.
template <class Make>
class T_ValueKindFactory : public T_TypeFactory {
 public:
  T_ValueKindFactory(T_NameAtom* type, Make make) : T_TypeFactory(type), make_(make) {}
  NodeHolder Create() override { return make_(); }

 private:
  Make make_;
};

template <class Make>
T_TypeFactory* NewFactory(T_NameAtom* type, Make make) {
  return new T_ValueKindFactory<Make>(type, make);
}

}  // namespace

T_TypeFactory* NewValueKindFactory(BuiltinKind kind, T_NameAtom* type) {
  switch (kind) {
    case BuiltinKind::kInt:
      return NewFactory(type, [] { return NewIntNode(0); });
    case BuiltinKind::kQuad:
      return NewFactory(type, [] { return NewQuadNode(0); });
    case BuiltinKind::kFloat:
      return NewFactory(type, [] { return NewFloatNode(0.0); });
    case BuiltinKind::kString:
      return NewFactory(type, [] { return NewStringNode(nullptr); });
    case BuiltinKind::kBin:
      return NewFactory(type, [] { return NewBinNode(nullptr, 0); });
    case BuiltinKind::kIntVec:
      return NewFactory(type, [] { return NewIntVecNode(nullptr, 0); });
    case BuiltinKind::kType:
      // "string" is registered before "type".
      return new T_TypeNodeFactory(type, BuiltinTypeAtom(BuiltinKind::kString));
    default:
      return new T_NoNodeFactory(type);
  }
}

}  // namespace database
