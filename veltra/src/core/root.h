// The library root: the one tree of the process and everything that hangs
// from it (private pools, the name registry, the type registry, the root
// "dir" node and the state of the last stream operation).
#ifndef VELTRA_SRC_CORE_ROOT_H_
#define VELTRA_SRC_CORE_ROOT_H_

#include <string>
#include <vector>

#include "base/mempool.h"
#include "base/string.h"
#include "core/name_atom.h"
#include "core/node.h"
#include "core/position.h"
#include "core/type_registry.h"

namespace database {

class T_Root {
 public:
  // Makes the two private pools, the empty name registry and the type
  // registry; the root node is made afterwards (it needs the "dir" factory).
  T_Root();
  ~T_Root();
  T_Root(const T_Root&) = delete;
  T_Root& operator=(const T_Root&) = delete;

  static void* operator new(size_t size);
  static void operator delete(void* block);

  T_NameRegistry& Names() { return names_; }
  T_TypeRegistry& Types() { return types_; }
  T_Node* RootNode() const { return database_.root_node.get(); }

  // The database record: the root node and the stream state.
  struct Database {
    T_TypeRegistry* registry;
    T_Root* owner;
    NodeHolder root_node;
    T_String text;
    AtomRef format_type;  // of the last save or load
  };
  Database& Record() { return database_; }

  // The container that the last set by a path text from the root reached
  // (entered) and that text up to its last separator, kept for the next set
  // through the same leading text while the tree keeps its shape (see
  // tree_shape.h). The position ends with its container.
  struct KeptParent {
    std::string prefix_text;
    PositionHolder inside;
    uint64_t shape = 0;  // ShapeChanges() when it was kept
    // How many sets went through the parents kept since the last one was
    // resolved anew: the place of the next set's name.
    uint32_t next_place = 0;
    // The name last set at each place, with a copy of its text: sibling
    // containers mostly get the same names in the same order, and a name
    // met at its place is taken without hashing it and walking the
    // registry's table.
    struct PlaceName {
      EntryRef entry;
      uint32_t length = 0;
      char text[20] = {};
    };
    static constexpr uint32_t kPlaces = 4096;
    std::vector<PlaceName> names_at;
    // The atom the last set's name was handed in (see ReuseBoundAtom).
    AtomRef name_atom;
    // While the kept parent is a dir that was empty when it was kept and
    // has been filled only by the sets through it: the number of that fill
    // (each names the registry entries of the names it appended) and how
    // many children it appended; 0 otherwise.
    uint64_t fill = 0;
    int32_t filled = 0;
  };
  KeptParent& LastSetParent() { return last_set_parent_; }
  // Lets the kept parent go with the names its places hold.
  void ForgetKeptParent() { last_set_parent_ = KeptParent(); }

 private:
  // Deleted after everything below has gone (members end in reverse order:
  // the database record, the type registry, the name registry, the pools).
  struct OwnedPool {
    IDC_MemPool* pool;
    ~OwnedPool() { DeleteMemPool(pool); }
  };
  OwnedPool entry_pool_;
  OwnedPool text_pool_;
  T_NameRegistry names_;
  T_TypeRegistry types_;
  Database database_;
  // Ends before the nodes it stands in.
  KeptParent last_set_parent_;
};

// The root while the library is initialised, else null.
T_Root* Root();
// The root's registries; the library must be initialised.
T_NameRegistry& Names();
T_TypeRegistry& Types();

// Builds the block pool, the free lists, the notification state, the root and
// its root "dir". False when the notification state cannot be made; memory
// exhaustion raises std::bad_alloc.
bool InitDatabase();
// Tears down what InitDatabase built, in reverse, and the default pool.
void CleanupDatabase();
// Gives back what the library keeps for trees to come (free lists, spare
// load blocks) while it stays built: the callers' last cleanup while the
// shared library's own use remains.
void TrimDatabase();

}  // namespace database

#endif  // VELTRA_SRC_CORE_ROOT_H_
