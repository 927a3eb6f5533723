// Test helpers: run the engine over an explicit list of 8-byte argument slots
// and collect what the sink receives.
#ifndef BASE_FORMAT_FORMAT_TEST_UTIL_H_
#define BASE_FORMAT_FORMAT_TEST_UTIL_H_

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/format.h"

namespace format_test {

// One argument slot, filled the way a variable argument list fills it.
struct Arg {
  uint64_t slot = 0;
  Arg(int value) : slot(static_cast<uint64_t>(static_cast<int64_t>(value))) {}
  Arg(unsigned value) : slot(value) {}
  Arg(int64_t value) : slot(static_cast<uint64_t>(value)) {}
  Arg(uint64_t value) : slot(value) {}
  Arg(double value) { std::memcpy(&slot, &value, sizeof value); }
  Arg(const void* value) { std::memcpy(&slot, &value, sizeof value); }
};

inline void AppendSink(T_FormatContext* context) {
  if (context->flags & T_FormatContext::kUnknown) return;
  static_cast<std::string*>(context->sinkData)->push_back(static_cast<char>(context->character));
}

inline void AppendRunSink(T_FormatContext* context, const char* bytes, size_t n) {
  static_cast<std::string*>(context->sinkData)->append(bytes, n);
}

// Runs the default engine; `sink` replaces the collecting sink when given
// (it must append to the std::string in sinkData itself). The collecting sink
// runs twice, once with its run form and once without, and the two outputs
// must agree; a difference comes back as both, so that no expected text can
// match it.
inline std::string Format(const char* format, std::initializer_list<Arg> args,
                          FormatFunction sink = AppendSink) {
  std::vector<uint64_t> slots;
  for (const Arg& arg : args) slots.push_back(arg.slot);
  slots.push_back(0);  // keeps the cursor inside the vector for a stray read
  const auto run = [&](FormatRunFunction run_sink) {
    std::string out;
    T_FormatContext context;
    context.format = format;
    context.args = reinterpret_cast<const char*>(slots.data());
    context.sink = sink;
    context.sinkRun = run_sink;
    context.sinkData = &out;
    context.Run();
    return out;
  };
  const std::string by_character = run(nullptr);
  if (sink != AppendSink) return by_character;
  const std::string by_run = run(AppendRunSink);
  if (by_run != by_character) return "by character: [" + by_character + "] in runs: [" + by_run + "]";
  return by_character;
}

}  // namespace format_test

#endif  // BASE_FORMAT_FORMAT_TEST_UTIL_H_
