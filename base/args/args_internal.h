// Shared pieces of the argument template parser.
#ifndef BASE_ARGS_ARGS_INTERNAL_H_
#define BASE_ARGS_ARGS_INTERNAL_H_

#include <cstddef>
#include <cstdint>

#include "base/args.h"
#include "base/list.h"
#include "base/mempool.h"

// Modifier bits of a template item.
enum : uint16_t {
  kArgSwitch = 0x0001,    // /S
  kArgKeyword = 0x0002,   // /K
  kArgNumber = 0x0004,    // /N
  kArgToggle = 0x0008,    // /T
  kArgAlways = 0x0010,    // /A
  kArgFinal = 0x0020,     // /F
  kArgMultiple = 0x0040,  // /M
  kArgGroup = 0x0080,     // /B
  kArgRaw = 0x2000,       // /R
  kArgUsed = 0x8000,      // the item has received a value
};

// Mode flag: no messages and no listing.
constexpr uint32_t kArgsQuiet = 8;

constexpr size_t kArgsLineSize = 8000;
constexpr size_t kArgsWordSize = 16000;
// A /M list: the marker, at most 255 texts, the terminating null.
constexpr size_t kArgsListSize = 257;
constexpr size_t kArgsMaxListTexts = kArgsListSize - 2;

extern const char kArgsTaskMarker[];  // "***TASK***"

struct T_ArgItem {
  T_ListNode node;
  uint16_t slot;
  uint16_t flags;
  char* name;
  char* alias;  // empty when the template gives none
};

struct T_ArgsResult {
  IDC_MemPool* pool;
  T_List items;
  char* line;
  const char* tmpl;
  uint32_t mode;
  int64_t* results;
  uint16_t slot_count;
  char separator;
  // The slots as the caller passed them in, put back when the parse fails.
  int64_t* caller_slots;
  // The /N and /M slots hold the parse's pointers; before that a /N slot may
  // still hold the caller's default number.
  bool slots_ready;
};

inline bool ArgsIsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool ArgsIsQuiet(const T_ArgsResult* args) { return (args->mode & kArgsQuiet) != 0; }

// Items in template order.
inline T_ArgItem* ArgsFirstItem(const T_ArgsResult* args) {
  return reinterpret_cast<T_ArgItem*>(args->items.Next(nullptr));
}
inline T_ArgItem* ArgsNextItem(const T_ArgsResult* args, const T_ArgItem* item) {
  return reinterpret_cast<T_ArgItem*>(
      args->items.Next(const_cast<T_ListNode*>(&item->node)));
}

// ArgsParseCommandLine on the given text instead of the process's command
// line (the program name comes first and is skipped).
T_ArgsResult* ArgsParseCommandText(const char* command_line, const char* tmpl, void* results,
                                   size_t results_size);

// Splits the template into items; false when it is malformed or does not fit
// the slots.
bool ArgsReadTemplate(T_ArgsResult* args);
// The first item whose name or alias equals `word` (case ignored), passing
// over used items that do not collect (/M); null for an empty word.
T_ArgItem* ArgsFindKeyword(const T_ArgsResult* args, const char* word);

// Reads one word or quoted text at `pos` into `word` (the caller's buffer
// holds at least the rest of the line). *quoted tells a quoted word; *equals
// tells that an "=" followed the word and was consumed. Answers the position
// after the word, or after that "=".
const char* ArgsReadWord(const char* pos, char* word, bool* quoted, bool* equals);
// Reads one bracketed or quoted group (or an unbracketed /B value) at `pos`.
const char* ArgsReadGroup(const char* pos, char* group);

// A zero-filled copy of `length` characters of `value` in the parse's pool.
char* ArgsCopyValue(T_ArgsResult* args, const char* value, size_t length);

// Matches the line against the items and fills the slots; true on failure.
bool ParseArgsTemplate(T_ArgsResult* args);

// Formatted text to the error output, unless the parse is quiet.
void ArgsError(const T_ArgsResult* args, const char* format, ...);
// A parse begins: until it succeeds, it has failed for no reason told
// (ArgsLastFailure).
void ArgsBeginFailure();
// Notes why the parse fails; the first reason stays.
void ArgsNoteFailure(ArgsFailureKind kind, const char* word);
void ArgsNoteSuccess();
// Prints the argument listing to the standard output, unless quiet.
void ArgsPrintList(const T_ArgsResult* args);

#endif  // BASE_ARGS_ARGS_INTERNAL_H_
