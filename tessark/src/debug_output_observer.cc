// T_DebugOutputObserverPrint: the trace observer that writes prefixed lines
// to the debugger output.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tessark/object.h"
#include "tessark/trace.h"

namespace Korval::Tessark {

namespace {

// Holds prefix, message and terminator together, so a line that keeps its prefix has at most 1999
// characters.
constexpr size_t kLineBufferSize = 2000;
// Room beside an overlong message written alone.
constexpr size_t kOverlongSlack = 72;
// A longer path loses its front, because the end holds the file name: of 70 characters the first
// 20 are skipped.
constexpr size_t kShownFileCharacters = 50;

class T_DebugOutputObserverPrint : public TComObject<T_DebugOutputObserverPrint, IObserverPrint> {
 public:
  T_DebugOutputObserverPrint() : TComObject(CLSID_DebugOutputObserverPrint) {}

  uint32_t STDMETHODCALLTYPE GetLevel() override { return mask_; }

  // Settings outside mask are kept. With mask_ at 0x5, value 0x2 and mask 0x3, the 0x4 stays, the
  // 0x1 goes and the result is 0x6.
  HRESULT STDMETHODCALLTYPE SetLevel(uint32_t value, uint32_t mask) override {
    mask_ = value | (mask_ & ~mask);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE VPrintF(uint32_t level, const SourceLocation* location, const char* format,
                                    va_list arguments) override {
    // Level 0 passes whatever the mask is; another level needs at least one bit in common with it.
    if (level != 0 && (level & mask_) == 0) return S_OK;
    char buffer[kLineBufferSize];
    const char* file = location != nullptr ? location->file : nullptr;
    const int line = location != nullptr ? static_cast<int>(location->line) : 0;
    if (file == nullptr) {
      file = "-?-";
    } else if (strlen(file) > kShownFileCharacters) {
      file += strlen(file) - kShownFileCharacters;
    }
    // The error bit is tested first, so a level with both bits is shown as an error.
    const char* prefixFormat = (level & kTraceError) != 0     ? "\a[%s:%4d] -ERROR- "
                               : (level & kTraceWarning) != 0 ? "w[%s:%4d] -WARN- "
                                                              : " [%s:%4d]  ";
    const int prefix = snprintf(buffer, sizeof buffer, prefixFormat, file, line);
    va_list again;
    // The first vsnprintf uses up arguments, so the copy for a second pass has to be taken before
    // it.
    va_copy(again, arguments);
    // The shortened file name keeps the prefix far below the buffer size, so the subtraction in
    // the next call can't wrap around.
    const size_t used = prefix < 0 ? 0 : static_cast<size_t>(prefix);
    const int message = vsnprintf(buffer + used, sizeof buffer - used, format, arguments);
    HRESULT result = S_OK;
    // vsnprintf returns the length the whole message needs, even when it cuts it. After a prefix
    // of 30, a message of 1969 still fits with its terminator; one of 1970 makes 2000 and goes to
    // the heap.
    if (message < 0 || used + static_cast<size_t>(message) < sizeof buffer) {
      OutputDebugStringA(buffer);
    } else {
      // Too long for the line buffer: the message goes out whole, without
      // its prefix.
      const size_t size = static_cast<size_t>(message) + kOverlongSlack;
      if (char* heap = static_cast<char*>(malloc(size))) {
        vsnprintf(heap, size, format, again);
        OutputDebugStringA(heap);
        free(heap);
      } else {
        OutputDebugStringA("T_DebugOutputObserverPrint::VPrintF: not enough mem!\n");
        result = E_FAIL;
      }
    }
    va_end(again);
    return result;
  }

 private:
  // Written only by the setters, under the observer lock; read without it.
  volatile uint32_t mask_ = kTraceError;
};

}  // namespace

TESSARK_REGISTER_CLASS(DebugOutputObserverPrint, T_DebugOutputObserverPrint, CLSID_DebugOutputObserverPrint,
                       "DebugOutputObserverPrint")

}  // namespace Korval::Tessark
