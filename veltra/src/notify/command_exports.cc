// The notify pool and command exports: thin guarded wrappers around
// notify_pool.h and command.h.
#include <initializer_list>

#include "core/errors.h"
#include "core/export_boundary.h"
#include "core/handles.h"
#include "core/iterator.h"
#include "notify/command.h"
#include "notify/command_tree.h"
#include "notify/notify.h"
#include "notify/notify_pool.h"
#include "veltra/veltra.h"

namespace database {
namespace {


// A pool argument that falls back to the global pool only when one exists.
T_NotifyPool* PoolIfAny(Veltra_NotifyPool pool) {
  return pool != nullptr ? FromHandle(pool) : GlobalNotifyPool(false);
}

// Null outside a callback, and also when the event being received carries no command record.
T_Command* ReceivedCommand(Veltra_Notify notify) {
  return notify != nullptr ? CurrentCommand(FromHandle(notify)) : nullptr;
}

// An iterator on the tree of `record`; null without a record.
Veltra_Iterator TreeIterator(T_Command* record) {
  if (record == nullptr) return nullptr;
  // TreeOf makes a missing tree, so a record without arguments gives an iterator on a new tree and
  // not null.
  return ToHandle(CommandTreeIterator(TreeOf(record)));
}

int32_t SendByText(Veltra_NotifyPool pool, Veltra_Notify target, const char* text) {
  T_NotifyPool* own = PoolOrGlobal(FromHandle(pool));
  // A text the selector does not know becomes -1. With a target, the send then touches that target
  // and delivers nothing; the answer is 1 all the same.
  SendCommand(own, target != nullptr ? FromHandle(target) : nullptr, PoolSelectorID(own, text));
  return 1;
}

}  // namespace
}  // namespace database

using namespace database;

Veltra_NotifyPool Veltra_AllocNotifyPool(void) {
  // The type is spelled out because a bare nullptr would not give the handle type.
  return RaisingExport<Veltra_NotifyPool>(nullptr, [] { return ToHandle(NewNotifyPool()); });
}

void Veltra_Free_m(Veltra_NotifyPool pool) {
  ClearingExport(0, [&] {
    DestroyNotifyPool(FromHandle(pool));
    return 0;
  });
}

Veltra_NotifyPool Veltra_GlobalNotifyPool(void) {
  // A failure to make the global pool is answered as null and does not leave this function.
  try {
    return ToHandle(GlobalNotifyPool(true));
  } catch (...) {
    return nullptr;
  }
}

int Veltra_ProcessQueue_mi(Veltra_NotifyPool pool, int queue) {
  return RaisingExport(0, [&] { return ProcessQueue(PoolOrGlobal(FromHandle(pool)), queue); });
}

int Veltra_IsEmpty_m(Veltra_NotifyPool pool) {
  return ClearingExport(0, [&] {
    T_NotifyPool* own = PoolIfAny(pool);
    // A query does not create the global pool: without one there is nothing queued, so the answer
    // is 1.
    if (own == nullptr) return 1;
    return own->queue_one.IsEmpty() && own->queue_zero.IsEmpty() &&
                   own->queue_minus_one.IsEmpty()
               ? 1
               : 0;
  });
}

int Veltra_IsEmpty_mi(Veltra_NotifyPool pool, int queue) {
  return ClearingExport(0, [&] {
    T_NotifyPool* own = PoolIfAny(pool);
    if (own == nullptr) return 1;
    T_List* list = PoolQueue(own, queue);
    // A number that names no queue answers 0, while a missing pool answers 1 above.
    return list != nullptr && list->IsEmpty() ? 1 : 0;
  });
}

double Veltra_GetDelay_m(Veltra_NotifyPool pool) {
  return ClearingExport(-1.0, [&] {
    T_NotifyPool* own = PoolIfAny(pool);
    // Without a pool the delay is 1.0; the fallback -1.0 is kept apart from it for failures.
    return own != nullptr ? PoolDelay(own) : 1.0;
  });
}

double Veltra_GetDelay_mi(Veltra_NotifyPool pool, int queue) {
  return ClearingExport(-1.0, [&] {
    T_NotifyPool* own = PoolIfAny(pool);
    return own != nullptr ? QueueDelay(own, queue) : 1.0;
  });
}

int Veltra_IsQueueCmd_mi(Veltra_NotifyPool pool, int command) {
  return ClearThenRaisingExport(0, [&] {
    if (command < 0) return 0;
    T_NotifyPool* own = PoolOrGlobal(FromHandle(pool));
    // The search ends at the first queue that holds the command.
    for (int32_t number : {1, 0, -1}) {
      if (QueueHoldsCommand(PoolQueue(own, number), command)) return 1;
    }
    return 0;
  });
}

int Veltra_IsQueueCmd_mii(Veltra_NotifyPool pool, int command, int queue) {
  return ClearThenRaisingExport(0, [&] {
    T_List* list = PoolQueue(PoolOrGlobal(FromHandle(pool)), queue);
    if (command < 0 || list == nullptr) return 0;
    return QueueHoldsCommand(list, command) ? 1 : 0;
  });
}

int Veltra_CleanQueueCmd_mi(Veltra_NotifyPool pool, int command) {
  return ClearThenRaisingExport(0, [&] {
    // The null list limits the removal to no single queue. The answer is 1 whether or not entries
    // were found.
    RemoveCommandEntries(PoolOrGlobal(FromHandle(pool)), nullptr, command);
    return 1;
  });
}

int Veltra_CleanQueueCmd_mii(Veltra_NotifyPool pool, int command, int queue) {
  return ClearThenRaisingExport(0, [&] {
    T_NotifyPool* own = PoolOrGlobal(FromHandle(pool));
    T_List* list = PoolQueue(own, queue);
    // An unknown queue is stopped here, because a null list has the wider meaning that
    // Veltra_CleanQueueCmd_mi uses.
    if (list != nullptr) RemoveCommandEntries(own, list, command);
    return 1;
  });
}

Veltra_Selector Veltra_ObtainSelector_m(Veltra_NotifyPool pool) {
  return RaisingExport<Veltra_Selector>(nullptr, [&] {
    return ObtainPoolSelector(PoolOrGlobal(FromHandle(pool)));
  });
}

Veltra_Notify Veltra_AllocCmdNotify_maa(Veltra_NotifyPool pool, Veltra_NotifyCallback callback,
                                        void* argument) {
  return RaisingExport<Veltra_Notify>(nullptr, [&] {
    return ToHandle(NewCommandNotify(PoolOrGlobal(FromHandle(pool)),
                                     CallbackOf(callback), argument));
  });
}

int Veltra_BeginDefCmd_m(Veltra_NotifyPool pool) {
  return ClearThenRaisingExport(0, [&] {
    T_NotifyPool* own = PoolOrGlobal(FromHandle(pool));
    // The dropped definition's completion may run callbacks that free the
    // pool: then there is nothing to define in.
    T_PoolHold hold(own);
    DropDefinition(own);
    if (!own->alive) ThrowDatabaseError(kErrGeneral);
    // A new definition starts without an override, so Veltra_DefMulticastCmd_mi has to be called
    // after this and before the send.
    own->multicast_override = 0;
    // Made now, so that Veltra_AllocCmdIterator_m finds a record to iterate.
    DefinitionOf(own);
    return 1;
  });
}

int Veltra_ResetDefCmd_m(Veltra_NotifyPool pool) {
  return ClearThenRaisingExport(0, [&] {
    T_NotifyPool* own = PoolOrGlobal(FromHandle(pool));
    // Completing the dropped definition may end the pool; the hold keeps the write below on valid
    // memory.
    T_PoolHold hold(own);
    DropDefinition(own);
    own->multicast_override = 0;
    return 1;
  });
}

int Veltra_DefMulticastCmd_mi(Veltra_NotifyPool pool, int flag) {
  return ClearThenRaisingExport(0, [&] {
    // A flag of 0 is stored as -1 and not as 0, because 0 means no override. A command marked as
    // multicast in the table can thus be sent once as monocast.
    PoolOrGlobal(FromHandle(pool))->multicast_override = flag != 0 ? 1 : -1;
    return 1;
  });
}

int Veltra_DefCmdAsMulticast_mii(Veltra_NotifyPool pool, int command, int flag) {
  return ClearThenRaisingExport(0, [&] {
    if (command < 0) return 0;
    // Unlike the override, this entry stays for later sends of the number. It decides whenever the
    // override is 0.
    PoolOrGlobal(FromHandle(pool))->multicast_table.Set(command, flag != 0 ? 1 : 0);
    return 1;
  });
}

Veltra_Iterator Veltra_AllocCmdIterator_m(Veltra_NotifyPool pool) {
  return RaisingExport<Veltra_Iterator>(nullptr, [&] {
    // The definition is read without making one: the answer is null before a definition is begun
    // and again after a send has taken it.
    return TreeIterator(PoolOrGlobal(FromHandle(pool))->definition);
  });
}

int Veltra_Send_mi(Veltra_NotifyPool pool, int command) {
  return RaisingExport(0, [&] {
    SendCommand(PoolOrGlobal(FromHandle(pool)), nullptr, command);
    // Says that the send ran without raising, not that a notification received the command.
    return 1;
  });
}

int Veltra_Send_ms(Veltra_NotifyPool pool, const char* command) {
  return RaisingExport(0, [&] { return SendByText(pool, nullptr, command); });
}

int Veltra_Send_mni(Veltra_NotifyPool pool, Veltra_Notify target, int command) {
  return RaisingExport(0, [&] {
    // A disabled target also ends in the answer 1, although nothing is delivered and the
    // definition stays in the pool.
    SendCommand(PoolOrGlobal(FromHandle(pool)), target != nullptr ? FromHandle(target) : nullptr,
                command);
    return 1;
  });
}

int Veltra_Send_mns(Veltra_NotifyPool pool, Veltra_Notify target, const char* command) {
  return RaisingExport(0, [&] { return SendByText(pool, target, command); });
}

int Veltra_SyncSend_mi(Veltra_NotifyPool pool, int command) {
  return RaisingExport(0, [&] {
    // Drops the pool's last result before sending, and lets go of the new one as well; what
    // remains is whether a reply arrived.
    return SyncSendCommand(PoolOrGlobal(FromHandle(pool)), command, false);
  });
}

int Veltra_ResultViaSend_mi(Veltra_NotifyPool pool, int command) {
  return RaisingExport(0, [&] {
    // The previous result stays until the send is over and is then replaced, even by null when no
    // record was caught. An answer of 1 can therefore come without a result to iterate.
    return SyncSendCommand(PoolOrGlobal(FromHandle(pool)), command, true);
  });
}

Veltra_Iterator Veltra_AllocCmdResultIterator_m(Veltra_NotifyPool pool) {
  return RaisingExport<Veltra_Iterator>(nullptr, [&] {
    // Null until a send that keeps its result has caught a record, and again after
    // Veltra_ReleaseResult_m.
    return TreeIterator(PoolOrGlobal(FromHandle(pool))->last_result);
  });
}

int Veltra_ReleaseResult_m(Veltra_NotifyPool pool) {
  return ClearThenRaisingExport(0, [&] {
    // Without a last result this does nothing and still answers 1.
    DropLastResult(PoolOrGlobal(FromHandle(pool)));
    return 1;
  });
}

Veltra_Iterator Veltra_AllocCmdIterator_n(Veltra_Notify notify) {
  // The arguments are reached through the event being received, so this has to be called inside
  // the callback.
  return RaisingExport<Veltra_Iterator>(nullptr,
                                        [&] { return TreeIterator(ReceivedCommand(notify)); });
}

Veltra_Iterator Veltra_AllocCmdResultIterator_n(Veltra_Notify notify) {
  // The return type is given because the two returns, a nullptr and a handle, would not deduce to
  // the same type.
  return RaisingExport<Veltra_Iterator>(nullptr, [&]() -> Veltra_Iterator {
    T_Command* command = ReceivedCommand(notify);
    if (command == nullptr) return nullptr;
    // The result record is made when missing, so a receiver can fill it without
    // Veltra_BeginDefResult_n. Multicast receivers all get the same record.
    return TreeIterator(ResultOf(command));
  });
}

int Veltra_Reply_n(Veltra_Notify notify) {
  return ClearThenRaisingExport(0, [&] {
    T_Command* command = ReceivedCommand(notify);
    // The target is served after the callback returns, so the result tree can still be filled
    // after this call.
    if (command != nullptr) ReplyCommand(command);
    return 1;
  });
}

int Veltra_BeginDefResult_n(Veltra_Notify notify) {
  return ClearThenRaisingExport(0, [&] {
    T_Command* command = ReceivedCommand(notify);
    // Answers 0 when no command is being received. For a monocast command the earlier result is
    // dropped, so iteration starts on a new tree.
    return command != nullptr ? BeginResult(command) : 0;
  });
}

int Veltra_EnableCmd_nii(Veltra_Notify notify, int command, int flag) {
  return ClearThenRaisingExport(0, [&] {
    if (notify == nullptr || command < 0) return 0;
    // The flag belongs to this notification alone; other notifications of the pool keep their own.
    RecordOf(notify).enabled_commands.Set(command, flag != 0 ? 1 : 0);
    return 1;
  });
}
