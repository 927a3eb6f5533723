/*
 * Lets callers' callbacks supply node types that the registry does not know yet. A lookup that
 * finds no factory asks the handlers in the order they were added, and the first yes leads to a
 * second lookup. The registry owns the handlers, while the caller holds a cell that points to one.
 * Either side may go first: a handler's destructor empties its cell, and freeing the cell removes
 * a handler that is still registered.
 */
#include "drivers/type_handlers.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "base/mempool.h"
#include "core/errors.h"
#include "core/export_boundary.h"
#include "core/live_handles.h"
#include "core/node.h"
#include "core/root.h"
#include "core/type_registry.h"

namespace database {

T_UnknownTypeHandler::T_UnknownTypeHandler(T_TypeHandlerCell* cell,
                                           Veltra_TypeHandlerCallback callback, void* argument)
    : cell_(cell), callback_(callback), argument_(argument) {}

T_UnknownTypeHandler::~T_UnknownTypeHandler() {
  // Leaves the caller's cell empty, so a later free of the handle does not reach a deleted
  // handler.
  if (cell_) cell_->handler = nullptr;
}

void T_UnknownTypeHandler::Dispose() { delete this; }

void* T_UnknownTypeHandler::operator new(size_t size) {
  void* block = PoolAllocMem(DefaultPool(), size, 0);
  // A class's operator new must not return null unless it is declared not to throw, so an empty
  // pool answer becomes an exception.
  if (!block) throw std::bad_alloc();
  return block;
}

void T_UnknownTypeHandler::operator delete(void* block) { PoolFreeMem(DefaultPool(), block); }

// The query and the cell it points to are locals, so the callback may use them only until it
// returns. The cell has the layout of a type handle: one pointer to the atom.
bool T_UnknownTypeHandler::Ask(T_NameAtom& type) {
  T_NameAtom* cell = &type;
  T_TypeQuery query{this, &cell};
  ScopedLiveHandle live(&query, HandleKind::kTypeQuery);
  return callback_(reinterpret_cast<Veltra_TypeQuery>(&query)) != 0;
}

void T_TypeRegistry::AddHandler(T_UnknownTypeHandler* handler) { handlers_.push_back(handler); }

// The handler leaves the list before it is deleted, and a pointer that is not in the list is never
// followed.
bool T_TypeRegistry::RemoveHandler(T_UnknownTypeHandler* handler) {
  auto found = std::find(handlers_.begin(), handlers_.end(), handler);
  if (found == handlers_.end()) return false;
  handlers_.erase(found);
  handler->Dispose();
  return true;
}

void T_TypeRegistry::DisposeHandlers() {
  while (!handlers_.empty()) {
    T_UnknownTypeHandler* handler = handlers_.back();
    handlers_.pop_back();
    handler->Dispose();
  }
}

T_TypeFactory* T_TypeRegistry::FindOrAsk(T_NameAtom& type) const {
  if (T_TypeFactory* factory = Find(type)) return factory;
  // A callback may register or free handlers meanwhile, so the list is read
  // afresh at every step.
  for (size_t i = 0; i < handlers_.size(); ++i) {
    // A yes only prompts another lookup. If the callback answered yes without registering a
    // factory, the result is null and the handlers after it are not asked.
    if (handlers_[i]->Ask(type)) return Find(type);
  }
  return nullptr;
}

NodeHolder MakeNodeOfType(T_TypeRegistry& types, T_NameAtom& type) {
  T_TypeFactory* factory = types.FindOrAsk(type);
  return factory ? factory->Create() : nullptr;
}

// Makes no node, but may still run callbacks, which can register types.
bool CanMakeType(T_TypeRegistry& types, T_NameAtom& type) { return types.FindOrAsk(type) != nullptr; }

}  // namespace database

using namespace database;

Veltra_TypeHandler Veltra_AllocUnknownTypeHandler_a2(Veltra_TypeHandlerCallback callback,
                                                     void* argument) {
  return RaisingExport<Veltra_TypeHandler>(nullptr, [&]() -> Veltra_TypeHandler {
    if (!callback || !Root()) ThrowDatabaseError(kErrGeneral);
    // The cell outlives the library's cleanup (which empties it), so it
    // comes from the process heap, not from a pool that cleanup deletes.
    auto* cell = static_cast<T_TypeHandlerCell*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(T_TypeHandlerCell)));
    if (!cell) throw std::bad_alloc();
    try {
      cell->handler = new T_UnknownTypeHandler(cell, callback, argument);
      Types().AddHandler(cell->handler);
    } catch (...) {
      // If the constructor's allocation failed, the zeroed cell holds null and this does nothing.
      // If adding to the list failed, the handler's destructor writes to the cell, so the cell is
      // freed after it.
      delete cell->handler;
      HeapFree(GetProcessHeap(), 0, cell);
      throw;
    }
    AddLiveHandle(cell, HandleKind::kTypeHandler);
    return reinterpret_cast<Veltra_TypeHandler>(cell);
  });
}

void Veltra_Free_r(Veltra_TypeHandler handle) {
  ClearingExport(0, [handle] {
    auto* cell = reinterpret_cast<T_TypeHandlerCell*>(handle);
    if (!cell) return 0;
    CheckLiveHandle(cell, HandleKind::kTypeHandler);
    RemoveLiveHandle(cell);
    // After the library's cleanup the cell is already empty.
    if (cell->handler && Root()) Types().RemoveHandler(cell->handler);
    // Comes last, because removing the handler runs its destructor, which still writes to the
    // cell.
    HeapFree(GetProcessHeap(), 0, cell);
    return 0;
  });
}

void* Veltra_TypeHandlerArg(Veltra_TypeQuery query) {
  // A query lives only while its handler is asked; any other has no argument.
  if (!IsLiveHandle(query, HandleKind::kTypeQuery)) return nullptr;
  return reinterpret_cast<T_TypeQuery*>(query)->handler->Argument();
}

int Veltra_TypeHandler_UnknownName_asi(Veltra_TypeQuery query, char* buffer, int size) {
  return RaisingExport<int>(
      0,
      [&] {
        CheckLiveHandle(query, HandleKind::kTypeQuery);
        RequireMemory(buffer, size);
        const T_NameAtom& type = **reinterpret_cast<T_TypeQuery*>(query)->type;
        size_t length = type.Length();
        // The size must include the terminator: a name of 3 characters needs 4 bytes. The negative
        // test comes first, as -1 turned into size_t would pass for a huge buffer.
        if (size < 0 || size_t(size) < length + 1) ThrowDatabaseError(kErrBufferTooSmall);
        std::memcpy(buffer, type.Text(), length);
        buffer[length] = '\0';
        return 1;
      },
      [&] {
        if (buffer && size >= 1) buffer[0] = '\0';
      });
}
