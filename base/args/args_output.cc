// Messages and the argument listing on the process's standard streams.
#include <windows.h>

#include <cstdarg>
#include <cstring>

#include "args_internal.h"
#include "base/format.h"

namespace {

// Buffers the characters of one message or listing and writes them to a
// standard handle. A process without the stream (a GUI program) loses them.
class StdWriter {
 public:
  explicit StdWriter(DWORD which) : handle_(GetStdHandle(which)) {}
  ~StdWriter() { Flush(); }
  StdWriter(const StdWriter&) = delete;
  StdWriter& operator=(const StdWriter&) = delete;

  void Put(char c) {
    if (used_ == sizeof(buffer_)) Flush();
    buffer_[used_++] = c;
  }
  void Text(const char* text) {
    while (*text) Put(*text++);
  }
  void FormatV(const char* format, va_list list) {
    // Like the library's other sinks, an unknown conversion prints nothing.
    const auto put = [](T_FormatContext* c) {
      if (!(c->flags & T_FormatContext::kUnknown)) static_cast<StdWriter*>(c->sinkData)->Put(c->character);
    };
    const auto put_run = [](T_FormatContext* c, const char* bytes, size_t n) {
      auto* writer = static_cast<StdWriter*>(c->sinkData);
      for (size_t i = 0; i < n; ++i) writer->Put(bytes[i]);
    };
    RunFormat({put, put_run, this}, format, list);
  }
  void Format(const char* format, ...) {
    va_list list;
    va_start(list, format);
    FormatV(format, list);
    va_end(list);
  }

 private:
  void Flush() {
    if (used_ != 0 && handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
      DWORD written;
      WriteFile(handle_, buffer_, used_, &written, nullptr);
    }
    used_ = 0;
  }

  HANDLE handle_;
  char buffer_[512];
  DWORD used_ = 0;
};

void PutModifiers(StdWriter& out, uint16_t flags) {
  static const struct {
    uint16_t bit;
    const char* text;
  } kOrder[] = {{kArgSwitch, "/S"}, {kArgKeyword, "/K"}, {kArgNumber, "/N"},
                {kArgToggle, "/T"}, {kArgAlways, "/A"},  {kArgFinal, "/F"},
                {kArgMultiple, "/M"}, {kArgGroup, "/B"}, {kArgRaw, "/R"}};
  for (const auto& modifier : kOrder) {
    if (flags & modifier.bit) out.Text(modifier.text);
  }
}

}  // namespace

namespace {
thread_local T_ArgsFailure g_failure = {ArgsFailureKind::kNone, ""};
// A reason was noted for the parse under way: the first one stays.
thread_local bool g_failure_noted = false;
}  // namespace

const T_ArgsFailure& ArgsLastFailure() { return g_failure; }

void ArgsBeginFailure() {
  g_failure.kind = ArgsFailureKind::kOther;
  g_failure.word[0] = '\0';
  g_failure_noted = false;
}

void ArgsNoteFailure(ArgsFailureKind kind, const char* word) {
  if (g_failure_noted) return;
  g_failure_noted = true;
  g_failure.kind = kind;
  const size_t length = word != nullptr ? strnlen(word, sizeof(g_failure.word) - 1) : 0;
  if (length != 0) memcpy(g_failure.word, word, length);
  g_failure.word[length] = '\0';
}

void ArgsNoteSuccess() {
  g_failure.kind = ArgsFailureKind::kNone;
  g_failure.word[0] = '\0';
}

void ArgsError(const T_ArgsResult* args, const char* format, ...) {
  if (ArgsIsQuiet(args)) return;
  StdWriter out(STD_ERROR_HANDLE);
  va_list list;
  va_start(list, format);
  out.FormatV(format, list);
  va_end(list);
}

void ArgsPrintList(const T_ArgsResult* args) {
  if (ArgsIsQuiet(args)) return;
  StdWriter out(STD_OUTPUT_HANDLE);
  out.Text("---------- Argument List --------\n");
  for (T_ArgItem* item = ArgsFirstItem(args); item; item = ArgsNextItem(args, item)) {
    const int64_t slot = args->results[item->slot];
    if (slot == 0) continue;
    // A listing asked for with "?", or after the parse ran out of memory while
    // preparing, comes before the /N and /M slots hold pointers.
    if ((item->flags & (kArgNumber | kArgMultiple)) && !args->slots_ready) continue;
    if (item->alias[0]) {
      out.Format("%s=%s", item->name, item->alias);
    } else {
      out.Format("%s", item->name);
    }
    PutModifiers(out, item->flags);
    out.Text(" [");
    // Values are written verbatim: a "%" in them is no format.
    if (item->flags & kArgMultiple) {
      const char* const* texts = reinterpret_cast<const char* const*>(slot);
      for (size_t i = 0; texts[i]; ++i) {
        if (i) out.Text(", ");
        out.Text("{");
        out.Text(texts[i]);
        out.Text("}");
      }
    } else if (item->flags & (kArgSwitch | kArgToggle)) {
      out.Text("TRUE");
    } else if (item->flags & kArgNumber) {
      out.Format("%d", static_cast<int32_t>(*reinterpret_cast<const int64_t*>(slot)));
    } else {
      out.Text(reinterpret_cast<const char*>(slot));
    }
    out.Text("]\n");
  }
  out.Text("\n");
}
