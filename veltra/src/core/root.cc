#include "core/root.h"

#include "core/block_pool.h"
#include "core/live_handles.h"
#include "core/tree_events.h"

namespace database {
namespace {

T_Root* g_root = nullptr;

constexpr size_t kPrivatePoolSizeHint = 16000;

}  // namespace

void* T_Root::operator new(size_t size) {
  void* block = PoolAllocMem(DefaultPool(), size, 0);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void T_Root::operator delete(void* block) { PoolFreeMem(DefaultPool(), block); }

T_Root::T_Root()
    : entry_pool_{NewMemPool(nullptr, kPrivatePoolSizeHint, 0)},
      text_pool_{NewMemPool(nullptr, kPrivatePoolSizeHint, 0)},
      names_(entry_pool_.pool, text_pool_.pool),
      types_(this),
      database_{&types_, this, nullptr, T_String(), AtomRef()} {}

T_Root::~T_Root() {
  database_.format_type.Reset();
  string_free(database_.text);
  database_.root_node.reset();
}

T_Root* Root() { return g_root; }
T_NameRegistry& Names() { return g_root->Names(); }
T_TypeRegistry& Types() { return g_root->Types(); }

bool InitDatabase() {
  if (!CreateBlockPool()) throw std::bad_alloc();
  PrepareLiveHandles();
  CreateFreeLists();
  if (!CreateNotificationState()) return false;
  g_root = new T_Root();
  RegisterBuiltinTypes(g_root->Types());
  T_TypeFactory* dir = g_root->Types().Find(BuiltinTypeName(BuiltinKind::kDir));
  g_root->Record().root_node = dir->Create();
  return true;
}

void TrimDatabase() {
  if (g_root == nullptr) return;
  // The kept parent's places hold the names of the last sets; with them the
  // name registry's table shrinks back.
  g_root->ForgetKeptParent();
  ShrinkLiveHandles();
  EmptyFreeLists();
  DeleteSpareLoadBlocks();
  TrimBlockPool();
}

void CleanupDatabase() {
  DestroyNotificationState();
  delete g_root;
  ForgetLiveHandles();
  g_root = nullptr;
  DeleteFreeLists();
  DeleteBlockPool();
  // Everything the library left in the default pool goes at once; the
  // reference gets a fresh pool for the next use.
  stdmempass_type* pool = DefaultPool();
  IDC_MemPool* old = pool->Pool();
  pool->Set(NewMemPool(nullptr, 0, 0x8000));
  DeleteMemPool(old);
}

}  // namespace database
