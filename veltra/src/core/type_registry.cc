/*
 * Keeps the factories that make nodes by type name and finds them by a linear search in
 * registration order. RegisterBuiltinTypes fills the list with the built-in kinds and notes each
 * one's type atom in a table shared by the whole process, from which BuiltinTypeAtom answers. That
 * table only borrows the atoms, which the factories keep alive, so the registry's destructor
 * clears it after deleting them.
 */
#include "core/type_registry.h"

#include <algorithm>

#include "core/containers.h"
#include "core/errors.h"
#include "core/node.h"
#include "core/root.h"

namespace database {
namespace {

// Indexed by BuiltinKind, so the order must match the enum. The assertion below catches a
// differing count but not two swapped names.
constexpr const char* kBuiltinNames[] = {"dir",    "int",  "quad", "link",  "string",    "bin",
                                         "intvec", "part", "type", "float", "anonymous", "multiname"};
static_assert(sizeof kBuiltinNames / sizeof kBuiltinNames[0] ==
              static_cast<size_t>(BuiltinKind::kCount));

T_NameAtom* g_builtin_atoms[static_cast<size_t>(BuiltinKind::kCount)] = {};

T_TypeFactory* NewBuiltinFactory(BuiltinKind kind, T_NameAtom* type) {
  switch (kind) {
    case BuiltinKind::kDir:
    case BuiltinKind::kAnonymous:
    case BuiltinKind::kMultiName:
      return NewContainerFactory(kind, type);
    case BuiltinKind::kLink:
      return NewLinkKindFactory(type);
    case BuiltinKind::kPart:
      return new T_NoNodeFactory(type);
    default:
      return NewValueKindFactory(kind, type);
  }
}

}  // namespace

T_TypeFactory::T_TypeFactory(T_NameAtom* type) : type_(type) {}
T_TypeFactory::~T_TypeFactory() = default;

const char* BuiltinTypeName(BuiltinKind kind) { return kBuiltinNames[static_cast<size_t>(kind)]; }

// Handlers go first, while the factories still exist. Clearing the table last makes
// BuiltinTypeAtom answer null instead of a pointer to a freed atom.
T_TypeRegistry::~T_TypeRegistry() {
  DisposeHandlers();
  for (T_TypeFactory* factory : factories_) delete factory;
  factories_.clear();
  std::fill(std::begin(g_builtin_atoms), std::end(g_builtin_atoms), nullptr);
}

// Appending means that an earlier factory of the same type keeps winning in Find.
void T_TypeRegistry::Register(T_TypeFactory* factory) {
  factories_.push_back(factory);
  ++generation_;
}

// Deletes the factory, so the caller's pointer is dead after true. A miss leaves the generation as
// it was, and answers kept from Find stay good.
bool T_TypeRegistry::Unregister(T_TypeFactory* factory) {
  auto found = std::find(factories_.begin(), factories_.end(), factory);
  if (found == factories_.end()) return false;
  factories_.erase(found);
  ++generation_;
  delete factory;
  return true;
}

T_TypeFactory* T_TypeRegistry::Find(T_NameAtom& type) const {
  // A name the registry does not know cannot be any factory's type.
  if (BindAtomIfKnown(type, root_->Names()) == nullptr) return nullptr;
  for (T_TypeFactory* factory : factories_) {
    if (AtomsEqual(*factory->TypeAtom(), type)) return factory;
  }
  return nullptr;
}

// Compares registry entries instead of text and only looks the name up, so an unknown name is not
// added to the registry.
T_TypeFactory* T_TypeRegistry::Find(const char* type_name) const {
  T_NameRegistryEntry* entry = root_->Names().Find(type_name);
  if (entry == nullptr) return nullptr;
  for (T_TypeFactory* factory : factories_) {
    if (factory->TypeAtom()->entry == entry && !factory->TypeAtom()->HasOwnText()) return factory;
  }
  return nullptr;
}

// A missing factory raises, but a factory that makes nothing, as for "part", gives a null holder
// that the caller must test.
NodeHolder T_TypeRegistry::Create(T_NameAtom& type) const {
  T_TypeFactory* factory = FindOrAsk(type);
  if (factory == nullptr) ThrowDatabaseError(kErrUnknownType);
  return factory->Create();
}

T_NameAtom* BuiltinTypeAtom(BuiltinKind kind) {
  BASE_DCHECK(kind < BuiltinKind::kCount);
  return g_builtin_atoms[static_cast<size_t>(kind)];
}

void RegisterBuiltinTypes(T_TypeRegistry& registry) {
  for (size_t i = 0; i < static_cast<size_t>(BuiltinKind::kCount); ++i) {
    const auto kind = static_cast<BuiltinKind>(i);
    T_NameAtom* atom = NewBoundAtom(registry.Root()->Names().FindOrAdd(kBuiltinNames[i]));
    // Holds the atom until the factory has taken its own reference, which then keeps the pointer
    // in the table valid.
    AtomRef keep(atom);
    T_TypeFactory* factory = NewBuiltinFactory(kind, atom);
    registry.Register(factory);
    g_builtin_atoms[i] = factory->TypeAtom();
  }
}

}  // namespace database
