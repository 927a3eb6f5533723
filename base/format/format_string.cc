// Running a format into a sink, and formatting into caller buffers.
#include <cstring>

#include "base/format.h"

// The position passed in seeds the sink's running position, and whatever the sink leaves there is
// returned, so a caller can continue from it.
uint64_t RunFormat(const T_FormatSink& sink, const char* format, va_list args, uint64_t position) {
  T_FormatContext context;
  context.format = format;
  context.SetArguments(args);
  context.sink = sink.put;
  context.sinkRun = sink.putRun;
  context.sinkData = sink.data;
  context.sinkPosition = position;
  context.Run();
  return context.sinkPosition;
}

namespace {

struct BufferCursor {
  char* at;
  char* end;  // the last byte kept for the terminator; null: no bound
};

void BufferSink(T_FormatContext* context) {
  if (context->flags & T_FormatContext::kUnknown) return;
  auto* cursor = static_cast<BufferCursor*>(context->sinkData);
  // Characters past the bound are dropped while the run goes on.
  if (cursor->end && cursor->at >= cursor->end) return;
  *cursor->at++ = static_cast<char>(context->character);
}

void BufferRunSink(T_FormatContext* context, const char* bytes, size_t n) {
  auto* cursor = static_cast<BufferCursor*>(context->sinkData);
  if (cursor->end) {
    // Neither sink moves the cursor beyond end, so this is never negative; a full buffer gives 0
    // and nothing is copied.
    const size_t room = static_cast<size_t>(cursor->end - cursor->at);
    if (n > room) n = room;
  }
  std::memcpy(cursor->at, bytes, n);
  cursor->at += n;
}

// Returns the length stored, not the length the whole text needs: with size 6, end is buffer + 5,
// so "abcde123456" is cut to "abcde" and the result is 5.
int FormatInto(char* buffer, char* end, const char* format, va_list args) {
  BufferCursor cursor{buffer, end};
  RunFormat({BufferSink, BufferRunSink, &cursor}, format, args);
  *cursor.at = 0;
  return static_cast<int>(cursor.at - buffer);
}

}  // namespace

// Nothing bounds the output, so buffer must hold the whole text and its terminator.
int FormatStringV(char* buffer, const char* format, va_list args) {
  return FormatInto(buffer, nullptr, format, args);
}

int FormatString(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = FormatStringV(buffer, format, args);
  va_end(args);
  return n;
}

int FormatStringNV(char* buffer, size_t size, const char* format, va_list args) {
  // With size 0 there is no byte for the terminator, and size - 1 would wrap.
  if (!buffer || size == 0) return 0;
  return FormatInto(buffer, buffer + size - 1, format, args);
}

int FormatStringN(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = FormatStringNV(buffer, size, format, args);
  va_end(args);
  return n;
}
