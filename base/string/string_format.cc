// T_String through the printf engine.
#include <cstring>

#include "base/format.h"
#include "base/string.h"

namespace {

// The sink's string and its pool travel in the context; the position is the
// context's sink position.
struct FormatTarget {
  StrPool pool;
  StrBuf* buffer;
  bool full;  // the pool could not grow the buffer: later output is dropped
};

void StringSink(T_FormatContext* context) {
  // A conversion the engine does not know prints nothing, as in FormatString.
  if (context->flags & T_FormatContext::kUnknown) return;
  auto* target = static_cast<FormatTarget*>(context->sinkData);
  if (target->full) return;
  if (context->sinkPosition >= target->buffer->capacity) {
    // Growing by 16 asks for a small step, which brings 16 spare bytes more.
    StrBuf* grown =
        strbuf_resize(target->pool, target->buffer, target->buffer->capacity + 16);
    if (grown == nullptr) {
      target->full = true;
      return;
    }
    target->buffer = grown;
  }
  target->buffer->text()[context->sinkPosition++] = static_cast<char>(context->character);
}

}  // namespace

char* T_String::FormatFrom(uint64_t position, const char* format, va_list args) {
  FormatTarget target{pool_, buffer_, false};
  T_FormatContext context;
  context.format = format != nullptr ? format : "";
  context.SetArguments(args);
  context.sink = StringSink;
  context.sinkData = &target;
  context.sinkPosition = position;
  context.Run();
  buffer_ = target.buffer;
  buffer_->text()[context.sinkPosition] = 0;
  return buffer_->text();
}

char* T_String::VFormat(const char* format, va_list args) {
  // The buffer exists and holds at least 16 bytes before the run.
  if (!Take(strbuf_fill(pool_, buffer_, 0, 0, 16))) return nullptr;
  return FormatFrom(0, format, args);
}

char* T_String::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* text = VFormat(format, args);
  va_end(args);
  return text;
}

char* T_String::AppendVFormat(const char* format, va_list args) {
  if (buffer_ == nullptr && !Take(strbuf_fill(pool_, buffer_, 0, 0, 16))) return nullptr;
  return FormatFrom(string_textlen(*this), format, args);
}

char* T_String::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* text = AppendVFormat(format, args);
  va_end(args);
  return text;
}
