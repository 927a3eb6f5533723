/*
 * Carries failures as heap objects thrown by pointer and turns them back into result codes and
 * trace lines. ThrowHResult packs code, location and text into an exception; on the catching side
 * FinishCaughtException reads the code, logs the failure and then releases the object. Running out
 * of memory takes its own path, which makes no exception object.
 */
#include "tessark/exception.h"

#include <cstdio>
#include <utility>

#include "tessark/result.h"
#include "tessark/trace.h"

namespace Korval::Tessark {

namespace {

class CException final : public IException {
 public:
  // A code of 0 becomes E_FAIL, so a throw can't come back as S_OK. The location is copied because
  // the caller's may be a local of the frame being unwound, but its file and function strings are
  // only pointed to and must live on.
  CException(HRESULT hr, const SourceLocation* location, std::string what)
      : hr_(hr == 0 ? E_FAIL : hr),
        what_(std::move(what)),
        location_(location != nullptr ? *location : SourceLocation{nullptr, 0, nullptr}) {}

  // There is no reference count: one call ends the object, and with it the strings returned by
  // GetWhat and GetText.
  void Release() override { delete this; }
  HRESULT GetHResult() override { return hr_; }
  SourceLocation* GetLocation(SourceLocation* location) override {
    *location = location_;
    return location;
  }
  const char* GetWhat() override { return what_.c_str(); }
  const char* GetText() override {
    // Built on the first call and kept, so the returned pointer stays valid until Release.
    if (text_.empty()) {
      if (location_.file != nullptr && location_.function != nullptr) {
        char buffer[2000];
        snprintf(buffer, sizeof buffer, "%s:%d %s", location_.file, static_cast<int>(location_.line),
                 location_.function);
        text_ = buffer;
      } else {
        text_ = "?";
      }
    }
    return text_.c_str();
  }

 private:
  HRESULT hr_;
  std::string what_;
  std::string text_;
  SourceLocation location_;
};

}  // namespace

IException* MakeException(HRESULT hr, const SourceLocation* location, const char* what) {
  // A null text must be replaced here, since std::string can't be built from a null pointer.
  return new CException(hr, location, what != nullptr ? what : "?");
}

IException* MakeException(HRESULT hr, const SourceLocation* location, std::string what) {
  return new CException(hr, location, std::move(what));
}

void ThrowHResult(HRESULT hr, const SourceLocation& location, const char* what) {
  throw MakeException(hr, &location, what);
}

void ThrowHResult(HRESULT hr, const SourceLocation& location, std::string what) {
  throw MakeException(hr, &location, std::move(what));
}

void LogCaughtException(const SourceLocation* catcher, IException* exception) {
  if ((GetGlobalObserverLevel() & kTraceError) == 0) return;
  if (exception == nullptr) {
    TracePrint(kTraceError, catcher, "\aFATAL: IException NULL-Pointer\n");
    return;
  }
  SourceLocation thrownAt;
  exception->GetLocation(&thrownAt);
  const HRESULT hr = exception->GetHResult();
  // Traced at the place of the throw, not of the catch. E_POINTER with the text "ppv" gives
  // "0x80004003 ppv: Invalid pointer" after the bell character.
  TracePrint(kTraceError, &thrownAt, "\a0x%x %s: %s\n", static_cast<unsigned>(hr), exception->GetWhat(),
             HResultText(hr));
}

HRESULT FinishCaughtException(const SourceLocation& catcher, IException* exception) {
  // Read before Release deletes the object; a null exception counts as E_FAIL.
  const HRESULT hr = exception != nullptr ? exception->GetHResult() : E_FAIL;
  LogCaughtException(&catcher, exception);
  if (exception != nullptr) exception->Release();
  return hr;
}

HRESULT FinishOutOfMemory(const SourceLocation& catcher) {
  // Nothing here allocates: the heap just failed.
  if ((GetGlobalObserverLevel() & kTraceError) != 0) {
    TracePrint(kTraceError, &catcher, "\a0x%x %s: %s\n", static_cast<unsigned>(E_OUTOFMEMORY), "bad_alloc",
               HResultText(E_OUTOFMEMORY));
  }
  return E_OUTOFMEMORY;
}

}  // namespace Korval::Tessark
