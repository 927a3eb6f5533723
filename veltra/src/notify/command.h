// Commands: a number with an argument tree that the sender fills and a
// result tree that receivers fill, sent through a notify pool to its command
// notifications.
#ifndef VELTRA_SRC_NOTIFY_COMMAND_H_
#define VELTRA_SRC_NOTIFY_COMMAND_H_

#include <cstdint>

#include "veltra/veltra.h"

namespace database {

struct T_Notify;
class T_BaseNode;
struct T_NotifyPool;
struct T_EventDescriptor;

// Counted; completed when the last reference goes.
struct T_Command {
  int32_t count;
  T_NotifyPool* pool;
  T_Command* result;  // counted
  T_Command* reply;   // counted
  T_BaseNode* tree;   // the argument (or result) tree, made on first use
  T_Notify* target;   // holds one reference
  uint8_t multicast;
  uint8_t done;       // the target has been served
  uint8_t replied;
};

// A fresh record with one reference; raises internal 1 when memory cannot
// be had.
T_Command* NewCommand(T_NotifyPool* pool);
void RetainCommand(T_Command* command);
// Drops a reference; the last one completes the record (serves or touches
// its target) and recycles it.
void ReleaseCommand(T_Command* command);
// Frees the pool's recycled command records.
void FreeCommandRecycling(T_NotifyPool* pool);

// Serves the target with the reply; run after each callback that received
// the command.
void ServeTargetWithReply(T_Command* command);

// The command record an event carries, or null.
T_Command* CommandOfEvent(const T_EventDescriptor& event);
// Puts the command record into the event as its payload (the event takes
// over one reference).
void AttachCommand(T_EventDescriptor& event, T_Command* command);
// Marks the pool as holding command state (the definition, the last result,
// the selector, recycled records), which the pool's end then lets go.
void TakeCommandState(T_NotifyPool* pool);

// The multicast flag a send of `number` would use now.
bool SendIsMulticast(T_NotifyPool* pool, int32_t number);
// Sends a command to the pool's command notifications (null target: none).
void SendCommand(T_NotifyPool* pool, T_Notify* target, int32_t number);
// Synchronous send; answers 1 when the reply arrived. With `keep_result`
// the caught result becomes the pool's last result.
int32_t SyncSendCommand(T_NotifyPool* pool, int32_t number, bool keep_result);

// The definition of the pool: made when there is none.
T_Command* DefinitionOf(T_NotifyPool* pool);
void DropDefinition(T_NotifyPool* pool);
void DropLastResult(T_NotifyPool* pool);

// The record of the event that `notify` is receiving, or null.
T_Command* CurrentCommand(T_Notify* notify);
// The result record of a command, made when missing.
T_Command* ResultOf(T_Command* command);
// The tree of a record, made when missing; raises on failure.
T_BaseNode* TreeOf(T_Command* command);

// Veltra_Reply_n and Veltra_BeginDefResult_n on the current event.
void ReplyCommand(T_Command* command);
// Answers 1; raises internal 24 for a replied monocast command.
int32_t BeginResult(T_Command* command);

// The pool's selector, made on first call; each call adds a reference for
// the caller. Answered as the public handle.
Veltra_Selector ObtainPoolSelector(T_NotifyPool* pool);
// The command number the pool's selector gives for the text; -1 without a
// selector or when it does not know the text.
int32_t PoolSelectorID(T_NotifyPool* pool, const char* text);
// Releases the pool's selector reference, when it has one.
void DropPoolSelector(T_NotifyPool* pool);

// A notification made as a command notification of the pool, connected.
T_Notify* NewCommandNotify(T_NotifyPool* pool, int32_t (*callback)(T_Notify*),
                           void* argument);

}  // namespace database

#endif  // VELTRA_SRC_NOTIFY_COMMAND_H_
