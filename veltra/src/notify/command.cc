/*
 * Moves a numbered command from a pool's definition to its receivers and carries their answer back
 * to a target. Send hands the definition's reference to an event, and the release of the last
 * reference completes the record: it serves or touches the target, lets go of the trees and
 * recycles the memory. A synchronous send runs the same path with a private target and works off
 * queue zero itself. Hook tables let events and pools retain, serve and drop commands through
 * plain pointers.
 */
#include "notify/command.h"

#include <new>

#include "core/errors.h"
#include "notify/command_tree.h"
#include "notify/notify.h"
#include "notify/notify_memory.h"
#include "notify/notify_pool.h"

namespace database {
namespace {

// The private target of a synchronous send: it marks the reply as arrived
// and keeps the first command record it receives.
class T_ReplyCatcher final : public T_Notify {
 public:
  T_ReplyCatcher() = default;

  // The field is cleared before the release, because that release can complete the record and run
  // further code.
  void Destroy() override {
    if (caught != nullptr) {
      T_Command* held = caught;
      caught = nullptr;
      ReleaseCommand(held);
    }
    T_Notify::Destroy();
  }

  // A reply without a result still counts: `arrived` becomes 1 while `caught` stays null. The
  // record needs its own reference, since DeliverAnswer drops the event's one right after this
  // call.
  int32_t Deliver(T_NotifyEvent* record) override {
    arrived = 1;
    if (caught == nullptr && CommandOfEvent(record->event) != nullptr) {
      caught = CommandOfEvent(record->event);
      RetainCommand(caught);
    }
    return 0;
  }

  uint8_t arrived = 0;
  T_Command* caught = nullptr;
};

static_assert(sizeof(T_ReplyCatcher) <= kNotifyBlockSize, "notification block too small");

T_ReplyCatcher* NewReplyCatcher() {
  void* block = AllocNotifyBlock();
  if (block == nullptr) ThrowDatabaseError(kErrGeneral);
  return new (block) T_ReplyCatcher();
}

// Delivers an answer to a target: no flags, command -1, `record` as the
// command record.
void DeliverAnswer(T_Notify* target, T_Command* record) {
  T_NotifyEvent answer;
  answer.event.command = -1;
  // This reference belongs to the event, and ReleaseDescriptor below gives it back.
  if (record != nullptr) RetainCommand(record);
  AttachCommand(answer.event, record);
  target->Deliver(&answer);
  ReleaseDescriptor(&answer.event);
}

// The new value is retained and stored before the old one is released. Setting a slot to the value
// it already holds therefore cannot drop the last reference, and code run by the release finds the
// slot up to date.
void SetCounted(T_Command** slot, T_Command* value) {
  if (value != nullptr) RetainCommand(value);
  T_Command* old = *slot;
  *slot = value;
  if (old != nullptr) ReleaseCommand(old);
}

// Runs once the count has reached zero. The target is told first, while result and reply still
// exist; then the parts are released, and the memory goes last.
void CompleteCommand(T_Command* command) {
  if (command->reply != nullptr) ServeTargetWithReply(command);
  T_Notify* target = command->target;
  if (target != nullptr && !command->done) {
    command->done = 1;
    // With a count of 1 the record's own reference is the last one on the target, so nobody else
    // is left to be told.
    if (target->enable == 0 && target->references > 1) {
      // Multicast receivers share one result, which goes out here, after the last of them has let
      // go of the command. In the other cases the target is touched without a record.
      if (command->multicast && command->result != nullptr) {
        DeliverAnswer(target, command->result);
      } else {
        TouchNotify(target);
      }
    }
  }
  SetCounted(&command->result, nullptr);
  SetCounted(&command->reply, nullptr);
  if (command->tree != nullptr) {
    T_BaseNode* tree = command->tree;
    command->tree = nullptr;
    DestroyCommandTree(tree);
  }
  if (command->target != nullptr) {
    T_Notify* held = command->target;
    command->target = nullptr;
    ReleaseRef(held);
  }
  T_NotifyPool* pool = command->pool;
  // A live pool keeps the block for NewCommand, with the link to the next free block written over
  // its first bytes. After the pool's end the block is freed directly.
  if (pool->alive) {
    *reinterpret_cast<void**>(command) = pool->command_free_list;
    pool->command_free_list = command;
  } else {
    NotifyMemFree(command);
  }
  // Gives back the hold taken in NewCommand. It comes last because the pool is still used above.
  ReleasePoolHold(pool);
}

// Queue 0 of a synchronous send: due entries one after another, at most
// the batch, until none is due (or, with a stop condition, until it holds).
void RunQueueZero(T_NotifyPool* pool, bool (*stop)(void*), void* context) {
  if (!pool->alive) return;
  RunDueEntries(pool, &pool->queue_zero, kSyncSendBatch, stop, context);
}

void RunQueueZeroBeforeDelivery(T_NotifyPool* pool) { RunQueueZero(pool, nullptr, nullptr); }

bool ReplyArrived(void* catcher) { return static_cast<T_ReplyCatcher*>(catcher)->arrived != 0; }

void Send(T_NotifyPool* pool, T_Notify* target, int32_t number,
          void (*before_delivery)(T_NotifyPool*)) {
  // The callbacks run below may end the pool; the hold keeps its memory readable for the checks of
  // `alive`.
  T_PoolHold hold(pool);
  bool multicast = SendIsMulticast(pool, number);
  if (target != nullptr) {
    // A disabled target stops the send before the definition is touched, so the definition and the
    // override remain for a later send.
    if (target->enable >= 1) return;
    if (number < 0) {
      TouchNotify(target);
      return;
    }
  }
  // Without a target or multicast no record is made: a plain send with no definition goes out as a
  // bare number.
  if (target != nullptr || multicast) {
    T_Command* definition = DefinitionOf(pool);
    if (target != nullptr && definition->target != target) {
      AddRef(target);
      if (definition->target != nullptr) ReleaseRef(definition->target);
      definition->target = target;
    }
    if (multicast) definition->multicast = 1;
  }
  T_NotifyEvent event;
  event.event.command = number;
  AttachCommand(event.event, pool->definition);  // the send takes the definition over
  // Cleared before delivery, so that a callback that defines a command of its own starts a new
  // record instead of changing the one being sent.
  pool->definition = nullptr;
  pool->multicast_override = 0;
  if (before_delivery != nullptr) before_delivery(pool);
  // Entries run by `before_delivery` may have ended the pool.
  if (pool->alive) DeliverToList(&pool->commands, &event);
  // When no receiver or queue kept a reference, the command completes here, inside the send.
  ReleaseDescriptor(&event.event);
}

// A command record as an event's payload.
void RetainPayload(void* payload) { RetainCommand(static_cast<T_Command*>(payload)); }
void ReleasePayload(void* payload) { ReleaseCommand(static_cast<T_Command*>(payload)); }
// Holds an entry back while the command's target is disabled.
bool PayloadHeldBack(void* payload) {
  const T_Notify* target = static_cast<T_Command*>(payload)->target;
  return target != nullptr && target->enable >= 1;
}
void ServePayload(void* payload) { ServeTargetWithReply(static_cast<T_Command*>(payload)); }

// The address of this table also marks the payload type: CommandOfEvent compares against it before
// it casts.
constexpr T_EventPayloadHooks kCommandPayload = {&RetainPayload, &ReleasePayload, &PayloadHeldBack,
                                                 &ServePayload};

// What a pool lets go of the command state it holds.
void DropCommandState(T_NotifyPool* pool) {
  DropPoolSelector(pool);
  DropLastResult(pool);
  DropDefinition(pool);
}

constexpr T_PoolCommandHooks kPoolCommandState = {&DropCommandState, &FreeCommandRecycling};

}  // namespace

T_Command* CommandOfEvent(const T_EventDescriptor& event) {
  return event.payload_hooks == &kCommandPayload ? static_cast<T_Command*>(event.payload) : nullptr;
}

void AttachCommand(T_EventDescriptor& event, T_Command* command) {
  event.payload = command;
  event.payload_hooks = command != nullptr ? &kCommandPayload : nullptr;
}

void TakeCommandState(T_NotifyPool* pool) { pool->command_hooks = &kPoolCommandState; }

T_Command* NewCommand(T_NotifyPool* pool) {
  void* block = pool->command_free_list;
  if (block != nullptr) {
    pool->command_free_list = *static_cast<void**>(block);
  } else {
    block = NotifyMemAlloc(sizeof(T_Command));
    if (block == nullptr) ThrowDatabaseError(kErrGeneral);
  }
  // The parentheses zero all fields, which a recycled block needs because it still holds old
  // contents and the free list link.
  auto* command = new (block) T_Command();
  command->count = 1;
  command->pool = pool;
  TakeCommandState(pool);
  HoldPool(pool);
  return command;
}

void RetainCommand(T_Command* command) { ++command->count; }

void ReleaseCommand(T_Command* command) {
  if (--command->count > 0) return;
  CompleteCommand(command);
}

void FreeCommandRecycling(T_NotifyPool* pool) {
  while (pool->command_free_list != nullptr) {
    void* block = pool->command_free_list;
    // The link lies inside the block, so it is read before the block is freed.
    pool->command_free_list = *static_cast<void**>(block);
    NotifyMemFree(block);
  }
}

void ServeTargetWithReply(T_Command* command) {
  if (!command->replied) return;
  // Clearing the mark lets the next multicast receiver reply too. A monocast command keeps it, and
  // `done` limits it to one answer: of two receivers that reply, the first is served.
  if (command->multicast) {
    command->replied = 0;
    return;
  }
  if (command->done || command->target == nullptr) return;
  command->done = 1;
  DeliverAnswer(command->target, command->reply);
}

bool SendIsMulticast(T_NotifyPool* pool, int32_t number) {
  // The override has three states: 1 forces multicast, -1 forces monocast, and 0 leaves the choice
  // to the table. Send sets it back to 0, so it lasts for one send.
  if (pool->multicast_override != 0) return pool->multicast_override > 0;
  return pool->multicast_table.Flag(number) != 0;
}

void SendCommand(T_NotifyPool* pool, T_Notify* target, int32_t number) {
  Send(pool, target, number, nullptr);
}

int32_t SyncSendCommand(T_NotifyPool* pool, int32_t number, bool keep_result) {
  T_PoolHold hold(pool);
  if (!keep_result) DropLastResult(pool);
  T_Command* command = DefinitionOf(pool);
  // Send takes the definition out of the pool; this reference keeps the record reachable for the
  // steps after it.
  RetainCommand(command);
  T_ReplyCatcher* catcher = nullptr;
  try {
    catcher = NewReplyCatcher();
    Send(pool, catcher, number, RunQueueZeroBeforeDelivery);
  } catch (...) {
    if (catcher != nullptr) ReleaseRef(catcher);
    ReleaseCommand(command);
    throw;
  }
  bool multicast = command->multicast != 0;
  // A monocast send stops at the first reply. A multicast send goes on until nothing is due, so
  // that later receivers can add to the result.
  RunQueueZero(pool, multicast ? nullptr : ReplyArrived, catcher);
  // Receivers in the other queues, or whose delay has not run out, do not
  // get a synchronous command.
  if (pool->alive) RemovePayloadEntries(pool, command);
  if (multicast) {
    // Dropping this reference can complete the command, which delivers the shared result to the
    // catcher. It must happen before `arrived` is read below.
    ReleaseCommand(command);
    command = nullptr;
  }
  int32_t answer = catcher->arrived ? 1 : 0;
  T_Command* caught = catcher->caught;
  // The catcher's reference moves to `caught`, so that Destroy does not release it a second time.
  catcher->caught = nullptr;
  if (keep_result && pool->alive) {
    DropLastResult(pool);
    pool->last_result = caught;
  } else if (caught != nullptr) {
    ReleaseCommand(caught);
  }
  // A monocast command is released after the answer was read, so its completion cannot change the
  // answer.
  if (command != nullptr) ReleaseCommand(command);
  ReleaseRef(catcher);
  return answer;
}

T_Command* DefinitionOf(T_NotifyPool* pool) {
  if (pool->definition == nullptr) pool->definition = NewCommand(pool);
  return pool->definition;
}

void DropDefinition(T_NotifyPool* pool) { SetCounted(&pool->definition, nullptr); }

void DropLastResult(T_NotifyPool* pool) { SetCounted(&pool->last_result, nullptr); }

T_Command* CurrentCommand(T_Notify* notify) {
  return notify->current != nullptr ? CommandOfEvent(notify->current->event) : nullptr;
}

T_Command* ResultOf(T_Command* command) {
  if (command->result == nullptr) command->result = NewCommand(command->pool);
  return command->result;
}

T_BaseNode* TreeOf(T_Command* command) {
  if (command->tree == nullptr) command->tree = NewCommandTree();
  return command->tree;
}

// Only marks the reply; ServeTargetWithReply delivers it after the callback. `reply` gets its own
// reference to the result, so a later change of `result` leaves the answer intact.
void ReplyCommand(T_Command* command) {
  if (command->target != nullptr && !command->multicast) {
    SetCounted(&command->reply, command->result);
  }
  command->replied = 1;
}

int32_t BeginResult(T_Command* command) {
  // The result so far is kept, since earlier multicast receivers may have filled it.
  if (command->multicast) return 1;
  SetCounted(&command->result, nullptr);
  if (command->replied) ThrowDatabaseError(kErrAlreadyReplied);
  return 1;
}

T_Notify* NewCommandNotify(T_NotifyPool* pool, int32_t (*callback)(T_Notify*),
                           void* argument) {
  T_Notify* notify = NewNotify(callback, argument);
  try {
    AttachNotifyTo(&pool->commands, notify);
    ConnectNotify(pool, notify);
  } catch (...) {
    // The caller never sees the notification when connecting fails, so its first reference is
    // dropped here.
    ReleaseRef(notify);
    throw;
  }
  return notify;
}

}  // namespace database
