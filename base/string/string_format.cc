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

// How many of n bytes fit at the sink position, growing the buffer for them.
// The capacity grows as it would one byte at a time: each step asks for 16
// bytes more and the growth rule adds 16 spare, so the buffer ends the same
// whatever the run lengths. When the pool cannot grow it, what still fits is
// written and later output is dropped.
size_t Room(FormatTarget* target, uint64_t position, size_t n) {
  if (target->full) return 0;
  const uint64_t capacity = target->buffer->capacity;
  if (position + n <= capacity) return n;
  const uint64_t wanted = capacity + 32 * ((position + n - capacity + 31) / 32);
  // A step of 256 bytes or more gets no spare from the rule: ask for the
  // whole capacity then.
  const uint64_t ask = wanted - 16 - capacity < 256 ? wanted - 16 : wanted;
  StrBuf* grown = strbuf_resize(target->pool, target->buffer, ask);
  if (grown == nullptr) {
    target->full = true;
    return position < capacity ? static_cast<size_t>(capacity - position) : 0;
  }
  target->buffer = grown;
  return n;
}

void StringSink(T_FormatContext* context) {
  // A conversion the engine does not know prints nothing, as in FormatString.
  if (context->flags & T_FormatContext::kUnknown) return;
  auto* target = static_cast<FormatTarget*>(context->sinkData);
  if (Room(target, context->sinkPosition, 1) == 0) return;
  target->buffer->text()[context->sinkPosition++] = static_cast<char>(context->character);
}

void StringRunSink(T_FormatContext* context, const char* bytes, size_t n) {
  auto* target = static_cast<FormatTarget*>(context->sinkData);
  n = Room(target, context->sinkPosition, n);
  std::memcpy(target->buffer->text() + context->sinkPosition, bytes, n);
  context->sinkPosition += n;
}

}  // namespace

char* T_String::FormatFrom(uint64_t position, const char* format, va_list args) {
  FormatTarget target{pool_, buffer_, false};
  const uint64_t end = RunFormat({StringSink, StringRunSink, &target}, format != nullptr ? format : "", args, position);
  buffer_ = target.buffer;
  buffer_->text()[end] = 0;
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
