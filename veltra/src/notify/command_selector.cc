// The selector of a notify pool: command numbers by name for the sends that
// take a text.
#include "core/errors.h"
#include "core/handles.h"
#include "core/root.h"
#include "core/selector.h"
#include "notify/command.h"
#include "notify/notify_pool.h"

namespace database {
namespace {

T_Selector* SelectorOf(T_NotifyPool* pool) { return static_cast<T_Selector*>(pool->selector); }

}  // namespace

Veltra_Selector ObtainPoolSelector(T_NotifyPool* pool) {
  if (pool->selector == nullptr) {
    T_Selector* made = T_Selector::New();
    if (made == nullptr) ThrowDatabaseError(kErrGeneral);
    pool->selector = made;
    TakeCommandState(pool);
  }
  SelectorOf(pool)->AddReference();
  return ToHandle(SelectorOf(pool));
}

int32_t PoolSelectorID(T_NotifyPool* pool, const char* text) {
  T_Selector* selector = SelectorOf(pool);
  if (selector == nullptr) return -1;
  // A text the name registry does not know is in no selector.
  return selector->IdOf(Names().Find(text != nullptr ? text : ""));
}

void DropPoolSelector(T_NotifyPool* pool) {
  T_Selector* selector = SelectorOf(pool);
  pool->selector = nullptr;
  if (selector != nullptr) T_Selector::Release(selector);
}

}  // namespace database
