// The entry points of the argument parser: the command line, a line, a file.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "args_internal.h"
#include "base/env.h"
#include "base/handles.h"
#include "base/files.h"

namespace {

// Turns a command line, a text line or a file into a parsed argument object and filled result
// slots. The entry points for command lines and text lines lead to ArgsParse, which builds the
// object in a pool of its own and passes it to ReadArgsLine; the file entry point first flattens
// the file to one line. ReadArgsLine reads the template, then handles "?" and the debug keys, and
// then parses. Slot values can point into the pool, so a caller keeps the object while it uses
// them and ends with ArgsFree.
bool IsCommandSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Frees the parse object after a failure. The slots go back to what the caller
// passed in: the values they point at die with the pool.
void DiscardArgs(T_ArgsResult* args) {
  if (args->slot_count) {
    // The saved copy lives in the pool, so it goes back before the pool is deleted. A null results
    // pointer gives slot_count 0 and skips this.
    memcpy(args->results, args->caller_slots, args->slot_count * sizeof(int64_t));
  }
  DeleteMemPool(args->pool);
}

// The command line (the process's when `command_line` is null) without the
// program name.
void ArgsCommandTail(const char* command_line, char* line, size_t size) {
  if (command_line) {
    strncpy(line, command_line, size - 1);
    // strncpy writes no terminator when the text fills the space.
    line[size - 1] = 0;
  } else {
    IDL_CommandLine(line, size);
  }
  const char* p = line;
  // A quoted name ends at its closing quote even without white space behind it: "C:\my
  // prog.exe"A=x leaves A=x.
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p) ++p;
  } else {
    while (*p && !IsCommandSpace(*p)) ++p;
  }
  while (IsCommandSpace(*p)) ++p;
  memmove(line, p, strlen(p) + 1);
}

// Debug keys after a leading "{"; answers the position behind them.
const char* ReadDebugKeys(T_ArgsResult* args, const char* p, bool* want_list,
                          bool* want_template) {
  ++p;
  if (*p == 0 || *p == ' ') {
    *want_list = true;
    return p;
  }
  // Only a blank or the end of the line stops the run. A "}" is passed over like a comma, so keys
  // may follow it.
  for (; *p && *p != ' '; ++p) {
    switch (*p) {
      case '^':
      case '!':
        *want_list = true;
        break;
      case '*':
        *want_template = true;
        break;
      case '?':
        ArgsError(args, "Keys: {?,%%,^,!,*}\n");
        break;
      case ',':
      case '}':
        break;
      default:
        // The cast keeps characters above 0x7F from turning negative where char is signed.
        ArgsError(args, "Unknown Key '%lc'\n", static_cast<unsigned char>(*p));
        break;
    }
  }
  return p;
}

// Takes over args: it is either returned or discarded, with the slots restored, and then the
// answer is null.
T_ArgsResult* ReadArgsLine(T_ArgsResult* args) {
  if (!ArgsReadTemplate(args)) {
    DiscardArgs(args);
    return nullptr;
  }
  const char* p = args->line;
  while (ArgsIsBlank(*p)) ++p;
  // Tested before the single "?", which would print the template.
  if (p[0] == '?' && p[1] == '?') {
    DiscardArgs(args);
    return nullptr;
  }

  bool want_list = false;
  bool want_template = false;
  if (*p == '{') p = ReadDebugKeys(args, p, &want_list, &want_template);
  // "*" ends the call before any listing, so "{!*}" prints the template alone.
  if (want_template) {
    ArgsError(args, "%s\n", args->tmpl);
    DiscardArgs(args);
    return nullptr;
  }
  while (ArgsIsBlank(*p)) ++p;
  args->line = const_cast<char*>(p);

  bool failed;
  if (*p == '?') {
    ArgsError(args, "%s:", args->tmpl);
    failed = true;
  } else {
    failed = ParseArgsTemplate(args);
  }
  // The listing reads the items and slots, so it must come before DiscardArgs, also after a failed
  // parse.
  if (want_list) ArgsPrintList(args);
  if (failed) {
    DiscardArgs(args);
    return nullptr;
  }
  ArgsNoteSuccess();
  return args;
}

// The common body: `source` is the line to parse; without it the command
// line is parsed.
T_ArgsResult* ArgsParse(const char* source, const char* command_line, const char* tmpl,
                        void* results, size_t results_size) {
  // From here on an early return counts as kOther until a more exact reason is noted.
  ArgsBeginFailure();
  if (tmpl == nullptr) return nullptr;
  IDC_MemPool* pool;
  try {
    pool = NewMemPool("args", 1024, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  auto* args = static_cast<T_ArgsResult*>(PoolAllocMem(pool, sizeof(T_ArgsResult), kMemClear));
  if (args == nullptr) {
    DeleteMemPool(pool);
    return nullptr;
  }
  args->pool = pool;
  args->items.Init();
  args->tmpl = tmpl;
  args->results = static_cast<int64_t*>(results);
  const size_t slots = results ? results_size / sizeof(int64_t) : 0;
  // slot_count has 16 bits: without the limit, 65536 slots would wrap to 0. A partial slot is
  // dropped, so 20 bytes give 2 slots.
  args->slot_count = static_cast<uint16_t>(slots > 0xFFFF ? 0xFFFF : slots);
  args->separator = ',';
  if (source) args->mode |= kArgsQuiet;

  // The extra byte keeps the request above zero when there are no slots.
  args->caller_slots = static_cast<int64_t*>(
      PoolAllocMem(pool, args->slot_count * sizeof(int64_t) + 1, 0));
  // The cleared block supplies the terminator for the copy loop below, which writes none and stops
  // one byte short of the end.
  args->line = static_cast<char*>(PoolAllocMem(pool, kArgsLineSize, kMemClear));
  if (args->caller_slots == nullptr || args->line == nullptr) {
    DeleteMemPool(pool);
    return nullptr;
  }
  if (args->slot_count) {
    memcpy(args->caller_slots, args->results, args->slot_count * sizeof(int64_t));
  }

  if (source) {
    for (size_t i = 0; i < kArgsLineSize - 1 && source[i]; ++i) {
      const char c = source[i];
      args->line[i] = (c == '\t' || c == '\n' || c == '\f' || c == '\r') ? ' ' : c;
    }
  } else {
    ArgsCommandTail(command_line, args->line, kArgsLineSize);
  }
  return ReadArgsLine(args);
}

struct VecFreer {
  void operator()(char* block) const { IDL_FreeVec(block); }
};

// Blanks out the lines whose first character other than blank or tab is "#".
void BlankCommentLines(char* text) {
  char* line = text;
  while (*line) {
    char* p = line;
    while (ArgsIsBlank(*p)) ++p;
    char* end = strchr(p, '\n');
    if (end == nullptr) end = p + strlen(p);
    // The newline itself stays, so the next line is still found.
    if (*p == '#') memset(p, ' ', end - p);
    line = *end ? end + 1 : end;
  }
}

}  // namespace

T_ArgsResult* ArgsParseCommandLine(const char* tmpl, void* results, size_t results_size) {
  return ArgsParse(nullptr, nullptr, tmpl, results, results_size);
}

T_ArgsResult* ArgsParseCommandText(const char* command_line, const char* tmpl, void* results,
                                   size_t results_size) {
  // A null text becomes an empty one, because null would select the process's own command line.
  return ArgsParse(nullptr, command_line ? command_line : "", tmpl, results, results_size);
}

T_ArgsResult* ArgsParseLine(const char* line, const char* tmpl, void* results,
                            size_t results_size) {
  return ArgsParse(line ? line : "", nullptr, tmpl, results, results_size);
}

T_ArgsResult* ArgsParseFile(const char* path, const char* tmpl, void* results,
                            size_t results_size) {
  // Needed here too, since the returns below happen before ArgsParse could reset the last failure.
  ArgsBeginFailure();
  uint64_t size;
  if (!IDL_FileSize(path, &size) || size == 0) return nullptr;
  std::unique_ptr<char, VecFreer> text(static_cast<char*>(IDL_AllocVec(size + 16, 0)));
  if (!text) return nullptr;
  T_Stream file(fopen(path, "rb"));
  if (!file) return nullptr;
  if (fread(text.get(), 1, size, file.get()) != size) return nullptr;
  text.get()[size] = 0;

  // Must run before the newlines become blanks; afterwards a "#" line would have no end.
  BlankCommentLines(text.get());
  for (char* p = text.get(); *p; ++p) {
    switch (*p) {
      case '\a': case '\b': case '\f': case '\n': case '\r': case '\t':
        *p = ' ';
        break;
      default:
        break;
    }
  }
  // The text is freed on return; ArgsParse has copied what it needs into the pool by then.
  return ArgsParseLine(text.get(), tmpl, results, results_size);
}

// The object lies in its own pool, so one delete frees everything. The slots are not restored, and
// pointers in them become invalid.
void ArgsFree(T_ArgsResult* args) {
  if (args) DeleteMemPool(args->pool);
}
