// The protocol writer: filters, line prefix and the file's life cycle.
#include "base/protocol.h"

#include <cstring>
#include <cstdio>
#include <ctime>
#include <string>

#include "base/critsec.h"
#include "base/debugout.h"
#include "base/env.h"
#include "base/files.h"
#include "base/format.h"
#include "base/paths.h"
#include "base/pattern.h"
#include "base/string.h"
#include "protocol_internal.h"

namespace {

constexpr unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};
constexpr uint64_t kDefaultSizeLimit = 16000000;
constexpr uint64_t kDefaultKeptSize = 10000000;
// The printf engine hands over one character at a time: collect them so the
// file sees a write per buffer, not per character.
constexpr size_t kOutputBufferSize = 96;

// Declared ahead of g_protocol_lifetime: objects in one translation unit are built in order of
// declaration and destroyed in reverse, so the record is there for both ProtocolInit and
// ProtocolFree.
T_Protocol g_protocol;

// The process's protocol exists from static start-up to exit.
struct ProtocolLifetime {
  ProtocolLifetime() { ProtocolInit(&g_protocol); }
  ~ProtocolLifetime() { ProtocolFree(&g_protocol); }
} g_protocol_lifetime;

// Copies text cut to size - 1 bytes and ends it with a zero; null counts as empty. The size must
// be at least 1, or size - 1 wraps round.
void CopyField(char* field, size_t size, const char* text) {
  if (!text) text = "";
  const size_t n = strnlen(text, size - 1);
  memcpy(field, text, n);
  field[n] = '\0';
}

bool HasLetter(const char* level, char letter) { return strchr(level, letter) != nullptr; }

// The strongest letter decides: error over warn over init.
const char* LevelWord(const char* level) {
  if (HasLetter(level, 'e')) return "error";
  if (HasLetter(level, 'w')) return "warn";
  if (HasLetter(level, 'i')) return "init";
  return "";
}

// One letter whose switch is on lets the whole level through. With errors off and init on, "ei"
// passes, although LevelWord still names it "error". A level without e, i or w is refused.
bool LevelEnabled(const char* level) {
  const T_ProtocolFilter& filter = ProtocolFilter();
  return (filter.error_enabled && HasLetter(level, 'e')) ||
         (filter.init_enabled && HasLetter(level, 'i')) ||
         (filter.warn_enabled && HasLetter(level, 'w'));
}

// The exclude list is asked first, so a channel on both lists is dropped. A null or empty include
// list admits whatever was not excluded.
bool ChannelPasses(const char* channel) {
  const T_ProtocolFilter& filter = ProtocolFilter();
  const char* exclude = filter.exclude_channels;
  const char* include = filter.include_channels;
  if (exclude && *exclude && IDL_MatchPatternList(exclude, channel, 0)) return false;
  return !include || !*include || IDL_MatchPatternList(include, channel, 0);
}

struct FileSinkState {
  FILE* file;
  char buffer[kOutputBufferSize];
  size_t used;

  // The sinks flush when they find the buffer full on the next byte, so the last bytes stay here
  // until FormatToFile flushes once more.
  void Flush() {
    if (used) fwrite(buffer, 1, used, file);
    used = 0;
  }
};

void FileSink(T_FormatContext* context) {
  if (context->flags & T_FormatContext::kUnknown) return;
  auto* state = static_cast<FileSinkState*>(context->sinkData);
  if (state->used == kOutputBufferSize) state->Flush();
  state->buffer[state->used++] = static_cast<char>(context->character);
}

// Takes a whole run of bytes through the same buffer as FileSink, which keeps single characters
// and runs in order. With 90 bytes used and a run of 200, it copies 6, 96 and 96 with a flush
// before each refill, and leaves 2 in the buffer.
void FileRunSink(T_FormatContext* context, const char* bytes, size_t n) {
  auto* state = static_cast<FileSinkState*>(context->sinkData);
  while (n) {
    if (state->used == kOutputBufferSize) state->Flush();
    const size_t room = kOutputBufferSize - state->used;
    const size_t k = n < room ? n : room;
    std::memcpy(state->buffer + state->used, bytes, k);
    state->used += k;
    bytes += k;
    n -= k;
  }
}

void FormatToFile(FILE* file, const char* format, va_list args) {
  FileSinkState state{file, {}, 0};
  RunFormat({FileSink, FileRunSink, &state}, format, args);
  state.Flush();
}

// A fresh file (none before, or one the open mode emptied) gets the mark
// when the protocol asks for UTF-8.
void MarkNewFile(const T_Protocol* protocol, FILE* file) {
  if (protocol->encoding != kProtocolUtf8Bom) return;
  // The seek comes first because a file opened for appending may report position 0 before any
  // write, even when it already has text.
  if (fseek(file, 0, SEEK_END) != 0 || ftell(file) != 0) return;
  fwrite(kByteOrderMark, 1, sizeof(kByteOrderMark), file);
}

// The file's name in the temporary folder: a path that names its folder
// (the place that could not be written) keeps only its name there.
void UseTempFolder(T_Protocol* protocol) {
  char folder[sizeof(protocol->working_path)];
  const char* name = IDL_FilePart(protocol->path);
  if (!IDL_TempDir(folder, sizeof(folder))) folder[0] = '\0';
  if (!IDL_AddPart(folder, name, sizeof(folder))) CopyField(folder, sizeof(folder), protocol->path);
  CopyField(protocol->working_path, sizeof(protocol->working_path), folder);
  // An old file there is only in the way of a protocol that starts afresh; in
  // an append mode it is the log this run means to continue.
  if (protocol->open_mode[0] != 'a') DeleteFileA(protocol->working_path);
}

// The current folder when it is writable, the temporary folder otherwise.
void ChooseWorkingPath(T_Protocol* protocol) {
  char folder[sizeof(protocol->working_path)];
  const bool have_folder = IDL_CurrentDir(folder, sizeof(folder));
  const int32_t attributes = have_folder ? IDL_GetAttributes(folder) : -1;
  // The -1 test must come first: as a bit mask, -1 has every bit set and would pass for writable.
  if (attributes == -1 || !(attributes & IDL_ATTR_WRITABLE) ||
      !IDL_AddPart(folder, protocol->path, sizeof(folder))) {
    UseTempFolder(protocol);
    return;
  }
  CopyField(protocol->working_path, sizeof(protocol->working_path), folder);
}

void UtcTimeText(char* buffer, size_t size) {
  const time_t now = time(nullptr);
  const struct tm* utc = gmtime(&now);
  // strftime leaves the buffer's contents unspecified when it returns 0, so it is made an empty
  // string here.
  if (!utc || strftime(buffer, size, "%A %d-%b-%Y %H:%M", utc) == 0) buffer[0] = '\0';
}

void PrintTo(T_Protocol* protocol, const char* level, const char* channel, bool keep_open,
             const char* format, va_list args) {
  WriteProtocol(protocol, level, channel, format, args, keep_open);
}

}  // namespace

// Built on the first call, which makes it usable during static start-up. The reference is to the
// one shared filter, so changes through it apply to later messages on any protocol.
T_ProtocolFilter& ProtocolFilter() {
  static T_ProtocolFilter filter{true, true, true, nullptr, nullptr};
  return filter;
}

T_Protocol* TheProtocol() { return &g_protocol; }

// Overwrites the file and lock members without releasing them, so the record must not own either
// when this runs.
void ProtocolInit(T_Protocol* protocol) {
  protocol->path[0] = '\0';
  protocol->working_path[0] = '\0';
  CopyField(protocol->open_mode, sizeof(protocol->open_mode), "w");
  protocol->encoding = 0;
  protocol->size_limit = kDefaultSizeLimit;
  protocol->kept_size = kDefaultKeptSize;
  protocol->file = nullptr;
  protocol->lock = NewCriticalSection();
  protocol->opened = false;
  protocol->continue_line = false;
  protocol->debugger_output = true;
  protocol->file_output = true;
  protocol->cut_pending = true;
  protocol->at_line_start = false;
  protocol->held_open = false;
}

// The lock pointer is kept in a local because the member is nulled while the lock is held. The
// inner scope ends before FreeCriticalSection, so the section is left before it is freed.
void ProtocolFree(T_Protocol* protocol) {
  CRITICAL_SECTION* lock = protocol->lock;
  {
    T_BareCriticalSectionLock hold(lock);
    ProtocolCloseFile(protocol);
    protocol->lock = nullptr;
  }
  FreeCriticalSection(lock);
}

// A file already open stays in use until it is closed. After the first successful open, a new path
// is opened as given, in append mode, without ChooseWorkingPath.
void ProtocolSetPath(T_Protocol* protocol, const char* path) {
  CopyField(protocol->path, sizeof(protocol->path), path);
}

void ProtocolSetOpenMode(T_Protocol* protocol, const char* mode) {
  CopyField(protocol->open_mode, sizeof(protocol->open_mode), mode);
}

// Takes no lock itself. The opened flag stays set, so the next message reopens the file for
// appending and keeps what was written.
void ProtocolCloseFile(T_Protocol* protocol) {
  if (!protocol->file) return;
  fclose(protocol->file);
  protocol->file = nullptr;
}

// Holding opens nothing by itself; it makes WriteProtocol flush where it would close. Letting go
// closes the file at once, even one left open by a keep_open message.
void ProtocolHoldOpen(T_Protocol* protocol, bool hold) {
  T_BareCriticalSectionLock held(protocol->lock);
  protocol->held_open = hold;
  if (!hold) ProtocolCloseFile(protocol);
}

// Filters first, so a refused message neither opens nor creates the file, then sends the same text
// to the debugger and the file. The lock covers the whole call, which keeps prefix and text
// together. An empty level or channel skips its own filter, and the prefix needs both.
void WriteProtocol(T_Protocol* protocol, const char* level, const char* channel,
                   const char* format, va_list args, bool keep_open) {
  T_BareCriticalSectionLock hold(protocol->lock);
  const bool has_level = level && *level;
  const bool has_channel = channel && *channel;
  if ((has_level && !LevelEnabled(level)) || (has_channel && !ChannelPasses(channel))) {
    protocol->continue_line = false;
    return;
  }
  if (!format) format = "";

  FILE* stream = protocol->file_output ? ProtocolOpenFile(protocol) : nullptr;
  const bool prefixed = has_level && has_channel && !protocol->continue_line;
  // Line breaks come before a message, not after it. An error "lost" on channel "net" gives
  // "error<net>: lost" at a line start, and the same with a leading newline otherwise.
  const char* prefix = protocol->at_line_start ? "%s<%s>: " : "\n%s<%s>: ";
  const char* word = has_level ? LevelWord(level) : "";
  if (protocol->debugger_output) {
    if (prefixed) DebugPrintf(prefix, word, channel);
    // Formatting uses up a va_list, so the debugger and the file each get a copy of their own.
    va_list copy;
    va_copy(copy, args);
    DebugPrintfV(format, copy);
    va_end(copy);
  }
  if (stream) {
    if (prefixed) fprintf(stream, prefix, word, channel);
    va_list copy;
    va_copy(copy, args);
    FormatToFile(stream, format, copy);
    va_end(copy);
  }
  if (protocol->held_open) {
    if (stream && !keep_open) fflush(stream);
  } else if (!keep_open) {
    ProtocolCloseFile(protocol);
  }

  const size_t length = strlen(format);
  // Judged by the format's last character, not the expanded text: "done\n" counts as a line start,
  // while "%s" does not, whatever its argument ends with.
  protocol->at_line_start = !protocol->continue_line && length > 0 && format[length - 1] == '\n';
  protocol->continue_line = false;
}

void ProtocolPrint(const char* channel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintTo(TheProtocol(), nullptr, channel, false, format, args);
  va_end(args);
}

void ProtocolPrintError(const char* channel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintTo(TheProtocol(), "e", channel, false, format, args);
  va_end(args);
}

void ProtocolPrintInit(const char* channel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintTo(TheProtocol(), "i", channel, false, format, args);
  va_end(args);
}

void ProtocolPrintWarn(const char* channel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintTo(TheProtocol(), "w", channel, false, format, args);
  va_end(args);
}

// Leaves the file open for more pieces of output; a later closing message, such as one from
// ProtocolPrintfClose, closes or flushes it.
void ProtocolPrintf(T_Protocol* protocol, const char* level, const char* channel,
                    const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintTo(protocol, level, channel, true, format, args);
  va_end(args);
}

void ProtocolPrintfClose(T_Protocol* protocol, const char* level, const char* channel,
                         const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintTo(protocol, level, channel, false, format, args);
  va_end(args);
}

void ProtocolTimeStamp() {
  char text[128];
  UtcTimeText(text, sizeof(text));
  T_Protocol* protocol = TheProtocol();
  // WriteProtocol enters this critical section again, which a Windows critical section allows on
  // the same thread. Holding it here stops another thread's message from slipping in before
  // continue_line is set.
  T_BareCriticalSectionLock hold(protocol->lock);
  ProtocolPrintf(protocol, nullptr, nullptr, "%s", text);
  // Must follow the print, since WriteProtocol clears the flag as it ends. The next message then
  // goes on behind the time without a prefix.
  protocol->continue_line = true;
}

// Returns the open file or opens it; callers hold the lock. The first open picks a folder and uses
// the configured mode, later ones append. A failed first open leaves opened false, so the next
// message tries everything again.
FILE* ProtocolOpenFile(T_Protocol* protocol) {
  if (protocol->file) return protocol->file;
  if (!protocol->path[0]) return nullptr;
  const bool first = !protocol->opened;
  if (first) ChooseWorkingPath(protocol);
  if (protocol->opened && protocol->cut_pending) {
    // Runs while the file is closed, because the cut replaces it as a whole. The flag is cleared
    // whatever the outcome, so a cut is tried once per ProtocolInit, at the first reopening.
    ProtocolCut(protocol, protocol->path);
    protocol->cut_pending = false;
  }

  FILE* file = nullptr;
  if (first) {
    for (int attempt = 0; attempt < 2 && !file; ++attempt) {
      // whole-file: the protocol is a log appended to where it stands; its readers take a cut last line
      file = fopen(protocol->working_path, protocol->open_mode);
      if (file) {
        MarkNewFile(protocol, file);
        // The chosen location replaces the configured path, so later openings, cuts and copies
        // reach this same file even if the current folder changes.
        CopyField(protocol->path, sizeof(protocol->path), protocol->working_path);
      } else if (attempt == 0) {
        UseTempFolder(protocol);
      }
    }
  }
  if (!file) {
    // whole-file: the protocol is a log, as above
    file = fopen(protocol->path, first ? protocol->open_mode : "ab");
    if (file) MarkNewFile(protocol, file);
  }
  if (file) protocol->opened = true;
  protocol->file = file;
  return file;
}

void ProtocolCut(T_Protocol* protocol, const char* path) {
  uint64_t size = 0;
  if (!IDL_FileSize(path, &size) || size < protocol->size_limit || size == 0) return;
  const size_t length = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<size_t>(size);
  auto* bytes = static_cast<unsigned char*>(IDL_AllocVec(length, 0));
  if (!bytes) return;
  // Frees the buffer on each of the returns below.
  struct BlockRelease {
    void* block;
    ~BlockRelease() { IDL_FreeVec(block); }
  } release{bytes};

  {
    FILE* in = fopen(path, "rb");
    if (!in) return;
    const size_t got = fread(bytes, 1, length, in);
    fclose(in);
    if (got != length) return;
  }

  // The last form feed that leaves at least the kept size behind it.
  size_t cut = 0;
  if (length + 1 >= protocol->kept_size) {
    size_t at = static_cast<size_t>(length + 1 - protocol->kept_size);
    // A kept size of 0 or 1 would start the search at or past the end of the buffer.
    if (at >= length) at = length - 1;
    // With the default sizes and a 20000000-byte file, the search runs from index 10000001 down to
    // 0. Without a form feed there, cut stays 0.
    for (size_t i = at + 1; i-- > 0;) {
      if (bytes[i] == '\f') {
        cut = i;
        break;
      }
    }
  }
  // Rewrites only when enough goes away. By default the bound is 13000000: of 20000000 bytes, a
  // form feed at 9000000 leaves 11000000 and the cut goes ahead, while one at 5000000 leaves
  // 15000000 and the file stays as it is.
  if (length - cut >= (protocol->size_limit + protocol->kept_size) / 2) return;

  // The cut file is placed whole: a run killed while it cuts keeps the
  // protocol as it was.
  std::string kept;
  // The old mark at the start of the file is cut off with the old text, so a new one leads.
  if (protocol->encoding == kProtocolUtf8Bom)
    kept.append(reinterpret_cast<const char*>(kByteOrderMark), sizeof(kByteOrderMark));
  char when[128];
  UtcTimeText(when, sizeof(when));
  char head[192];
  snprintf(head, sizeof(head), "--- Trunced at %s ---\n\n", when);
  kept += head;
  kept.append(reinterpret_cast<const char*>(bytes + cut), length - cut);
  IDL_WriteWholeFile(path, kept.data(), kept.size());
}

bool ProtocolCopyTo(T_Protocol* protocol, const char* target, bool append) {
  T_BareCriticalSectionLock hold(protocol->lock);
  if (!protocol->path[0] || !target) return false;
  // Opening once creates the file if need be and settles protocol->path, which the comparison and
  // the copy below rely on.
  if (!protocol->opened) {
    const bool was_open = protocol->file != nullptr;
    ProtocolOpenFile(protocol);
    if (!was_open) ProtocolCloseFile(protocol);
  }
  char current[2048];
  if (!IDL_CurrentDir(current, sizeof(current))) return false;
  if (IDL_StrCmpNoCase(target, protocol->path) == 0) return true;
  // Text still in the stream's buffer would otherwise be absent from the copy, which reads the
  // file by its path.
  if (protocol->file) fflush(protocol->file);
  const uint32_t flags = append ? IDL_COPY_MAKE_WRITABLE | IDL_COPY_APPEND : 0;
  return IDL_CopyFile(protocol->path, target, flags) != -1;
}
