/*
 * Gives project objects and handles their lifetime and carries out the handle's operations on the
 * node. Both kinds are built by placement new in cleared blocks of the default pool, so dispose
 * has to end them, not delete. A handle stores only the address of its object's iterator field and
 * reads the iterator anew for each operation; the object must therefore outlive the handle's last
 * operation.
 */
#include "project_object.h"

#include <new>

#include "base/check.h"
#include "base/mempool.h"
#include "base/outside_call.h"
#include "project_tree.h"
#include "veltratandem/veltratandem.h"

namespace project_ns {
namespace {

constexpr char kGeneration[] = "genversion";

void* PoolBlock(size_t size) { return PoolAllocMem(DefaultPool(), size, kMemClear); }

}  // namespace

// ---- T_ProjectObject ---------------------------------------------------------

T_ObjectHolder<T_ProjectObject> T_ProjectObject::New() {
  void* block = PoolBlock(sizeof(T_ProjectObject));
  return T_ObjectHolder<T_ProjectObject>(block ? new (block) T_ProjectObject() : nullptr);
}

T_ProjectObject::~T_ProjectObject() { Veltra_Free_t(iterator_); }

void T_ProjectObject::dispose() {
  // The destructor has to run first: it still reads iterator_ from the block that the next line
  // gives back.
  this->~T_ProjectObject();
  PoolFreeMem(DefaultPool(), this);
}

T_ObjectHolder<T_ProjectObject> T_ProjectObject::MakeAnother() const { return New(); }

// Handles keep the address of the field, so storing a new value moves all of them to the new
// iterator at once. The argument must not be the iterator already held, as that one is freed
// before the store.
void T_ProjectObject::TakeIterator(Veltra_Iterator iterator) {
  Veltra_Free_t(iterator_);
  iterator_ = iterator;
}

// ---- T_ProjectHandle ---------------------------------------------------------

T_ObjectHolder<T_ProjectHandle> T_ProjectHandle::New(Veltra_Iterator* field) {
  BASE_DCHECK(field != nullptr);
  void* block = PoolBlock(sizeof(T_ProjectHandle));
  return T_ObjectHolder<T_ProjectHandle>(block ? new (block) T_ProjectHandle(field) : nullptr);
}

void T_ProjectHandle::dispose() {
  this->~T_ProjectHandle();
  PoolFreeMem(DefaultPool(), this);
}

Veltra_Iterator T_ProjectHandle::Node() const {
  // A handle is made only together with the iterator it reads through; a
  // null iterator here would address the root of the whole tree.
  BASE_DCHECK(*field_ != nullptr);
  return *field_;
}

// A result of 0 means either a stored 0 or a value that could not be read; the caller cannot tell
// them apart.
int32_t T_ProjectHandle::ReadGeneration() const {
  int value = 0;
  if (Veltra_Read32Bit_tpsi(Node(), nullptr, kGeneration, &value) != 1) return 0;
  return value;
}

bool T_ProjectHandle::WriteGeneration(int32_t value) const {
  return Veltra_Set32Bit_tpsi(Node(), nullptr, kGeneration, value) == 1;
}

// The companion is outside code: asked through the border's guard.
void T_ProjectHandle::CreateTree() const {
  BuildProjectTree(Node(), TreeMode::kCreate, seh_ns::CallOutside([] { return Veltra_GetApplicationType(); }));
}

void T_ProjectHandle::RepairTree() const {
  BuildProjectTree(Node(), TreeMode::kRepair, seh_ns::CallOutside([] { return Veltra_GetApplicationType(); }));
}

Veltra_Iterator T_ProjectHandle::AllocTimelineIterator() const {
  return Veltra_AllocIterator_tps(Node(), nullptr, "timeline");
}

Veltra_Iterator T_ProjectHandle::AllocSettingsIterator() const {
  return Veltra_AllocIterator_tps(Node(), nullptr, "settings");
}

}  // namespace project_ns
