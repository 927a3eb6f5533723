// Failures inside a framework operation are thrown as pointers to an
// IException; the operation catches them at its own boundary, logs them and
// answers their HRESULT (Guarded below).
#ifndef TESSARK_EXCEPTION_H_
#define TESSARK_EXCEPTION_H_

#include <windows.h>

#include <cstdint>
#include <new>
#include <string>

namespace Korval::Tessark {

// Where a throw, a catch or a trace line happens. The texts are not owned.
struct SourceLocation {
  const char* file;
  int32_t line;
  const char* function;  // qualified, such as "Korval::Tessark::CreateClassObject"
};

// The location at this line, for a file text and function name.
#define TESSARK_HERE(file, function) (::Korval::Tessark::SourceLocation{(file), __LINE__, (function)})

// Owned by whoever caught it; there is no reference count.
class IException {
 public:
  virtual ~IException() = default;
  virtual void Release() = 0;  // destroys the exception
  virtual HRESULT GetHResult() = 0;
  // Copies the throw location into *location and returns location.
  virtual SourceLocation* GetLocation(SourceLocation* location) = 0;
  virtual const char* GetWhat() = 0;
  // "file:line function", or "?" without file or function; cached.
  virtual const char* GetText() = 0;
};

// A new exception to throw. HRESULT 0 is kept as E_FAIL, a null text as "?".
IException* MakeException(HRESULT hr, const SourceLocation* location, const char* what);
IException* MakeException(HRESULT hr, const SourceLocation* location, std::string what);

[[noreturn]] void ThrowHResult(HRESULT hr, const SourceLocation& location, const char* what);
[[noreturn]] void ThrowHResult(HRESULT hr, const SourceLocation& location, std::string what);

// Writes "\a0x%x %s: %s\n" (HRESULT, what, its text) at the throw location
// when errors are traced; a null exception at the catcher's location.
void LogCaughtException(const SourceLocation* catcher, IException* exception);

// The end of the catch convention: logs, releases and answers the HRESULT
// (E_FAIL for a null exception, which has none).
HRESULT FinishCaughtException(const SourceLocation& catcher, IException* exception);

// Runs `body` (answering an HRESULT) and turns a thrown IException into its
// HRESULT, logged at `catcher`. Other thrown types pass through.
template <class Body>
HRESULT Guarded(const SourceLocation& catcher, Body&& body) {
  try {
    return body();
  } catch (IException* exception) {
    return FinishCaughtException(catcher, exception);
  }
}

// Logs an allocation failure of the standard library at `catcher` and
// answers E_OUTOFMEMORY.
HRESULT FinishOutOfMemory(const SourceLocation& catcher);

// Guarded for operations whose containers allocate: an allocation failure
// answers E_OUTOFMEMORY instead of leaving as a C++ exception into a host.
template <class Body>
HRESULT GuardedAlloc(const SourceLocation& catcher, Body&& body) {
  try {
    return Guarded(catcher, body);
  } catch (const std::bad_alloc&) {
    return FinishOutOfMemory(catcher);
  }
}

}  // namespace Korval::Tessark

#endif  // TESSARK_EXCEPTION_H_
