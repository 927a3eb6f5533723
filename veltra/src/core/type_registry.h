// Node types: the factories that make nodes by type name, and the registry
// of the library root that holds them in registration order.
#ifndef VELTRA_SRC_CORE_TYPE_REGISTRY_H_
#define VELTRA_SRC_CORE_TYPE_REGISTRY_H_

#include <vector>

#include "base/check.h"
#include "core/holders.h"
#include "core/name_atom.h"

namespace database {

class T_Node;
class T_Root;
class T_UnknownTypeHandler;

class T_TypeFactory {
 public:
  // Holds one reference to the type atom, bound to the root's registry.
  explicit T_TypeFactory(T_NameAtom* type);
  T_TypeFactory(const T_TypeFactory&) = delete;
  T_TypeFactory& operator=(const T_TypeFactory&) = delete;

  virtual ~T_TypeFactory();            // destroy
  // A new node of the factory's type with its default content, or null.
  virtual NodeHolder Create() = 0;        // create

  T_NameAtom* TypeAtom() const { return type_.Get(); }

 private:
  AtomRef type_;
};

// The built-in kinds, in the order in which they are registered.
enum class BuiltinKind {
  kDir,
  kInt,
  kQuad,
  kLink,
  kString,
  kBin,
  kIntVec,
  kPart,
  kType,
  kFloat,
  kAnonymous,
  kMultiName,
  kCount
};
// "dir", "int", ... for each kind.
const char* BuiltinTypeName(BuiltinKind kind);

class T_TypeRegistry {
 public:
  explicit T_TypeRegistry(T_Root* root) : root_(root) {}
  ~T_TypeRegistry();
  T_TypeRegistry(const T_TypeRegistry&) = delete;
  T_TypeRegistry& operator=(const T_TypeRegistry&) = delete;

  // Takes ownership; the factory's atom must be bound.
  void Register(T_TypeFactory* factory);
  // Removes and destroys the factory; false when it was not registered.
  bool Unregister(T_TypeFactory* factory);
  // The first factory of the type, or null. A free atom is bound first when
  // the registry knows its text.
  T_TypeFactory* Find(T_NameAtom& type) const;
  T_TypeFactory* Find(const char* type_name) const;
  // Find; when no factory serves the type, the unknown-type handlers are asked
  // in registration order until one answers not 0, and Find runs again
  // (type_handlers.cc).
  T_TypeFactory* FindOrAsk(T_NameAtom& type) const;
  // A new node of the type (asking the handlers as FindOrAsk); raises code 17
  // when no factory serves it. The factory's own answer (null for "part") is
  // passed on.
  NodeHolder Create(T_NameAtom& type) const;

  T_Root* Root() const { return root_; }
  // Changes with every registration and removal of a factory: an answer of
  // Find kept from an earlier call is still the answer while it is the same.
  uint32_t Generation() const { return generation_; }

  // Unknown-type handlers, owned, asked in registration order
  // (type_handlers.cc).
  void AddHandler(T_UnknownTypeHandler* handler);
  // Removes and disposes of the handler; false when it was not registered.
  bool RemoveHandler(T_UnknownTypeHandler* handler);
  size_t HandlerCount() const { return handlers_.size(); }
  T_UnknownTypeHandler* Handler(size_t index) const {
    BASE_DCHECK(index < handlers_.size());
    return handlers_[index];
  }

 private:
  // Disposes of every handler; the registry's destruction does this first.
  void DisposeHandlers();

  T_Root* root_;
  uint32_t generation_ = 0;
  std::vector<T_TypeFactory*> factories_;
  std::vector<T_UnknownTypeHandler*> handlers_;
};

// The type atom of a built-in kind (each node kind's TypeAtom answers it);
// valid while the library is initialised.
T_NameAtom* BuiltinTypeAtom(BuiltinKind kind);

// Registers the twelve built-in kinds in their order.
void RegisterBuiltinTypes(T_TypeRegistry& registry);

// Factories of the kinds that other areas build, asked for by
// RegisterBuiltinTypes with the kind's bound type atom:
//  - value kinds ("int", "quad", "string", "bin", "intvec", "type", "float"),
//    in value_kinds.cc;
//  - "link", in link_node.cc.
T_TypeFactory* NewValueKindFactory(BuiltinKind kind, T_NameAtom* type);
T_TypeFactory* NewLinkKindFactory(T_NameAtom* type);

// A factory that makes nothing: "part" (parts come only from loads and
// bases) and the kinds whose area has not landed yet.
class T_NoNodeFactory : public T_TypeFactory {
 public:
  using T_TypeFactory::T_TypeFactory;
  NodeHolder Create() override { return nullptr; }
};

}  // namespace database

#endif  // VELTRA_SRC_CORE_TYPE_REGISTRY_H_
