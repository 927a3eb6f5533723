#include "base/outside_call.h"

#include <cstdint>
#include <cstring>

#include "base/comref.h"
#include "base/debugout.h"
#include "base/objectholder.h"
#include "ms_exception.h"
#include "rzlibbase/autosptr.h"

namespace seh_ns {
namespace {

namespace ms = ms_exception_ns;

// clang's __try only sees exceptions raised inside functions called from
// the guarded block: keep the outside call behind a real call.
__attribute__((noinline)) void CallWork(GuardedWork work, void* context) { work(context); }

// What the filter took, for the protocol line written after the unwinding.
struct Taken {
  char type_name[96];
  const void* object;
  bool rethrow;
};

bool IsOutsideCxxException(const EXCEPTION_RECORD* record) {
  if (record->ExceptionCode != ms::kCode || record->NumberParameters < ms::kParamCount) return false;
  const ULONG_PTR magic = record->ExceptionInformation[ms::kParamMagic];
  return magic == ms::kMagic || magic == ms::kMagicNoexceptTypes || magic == ms::kMagicLatest;
}

// The thrown type's decorated name (the first catchable type is the
// object's own), or "?" when the records give none.
void ReadTypeName(const char* image, const ms::ThrowInfo* info, char (&out)[96]) {
  std::strcpy(out, "?");
  if (image == nullptr || info->catchable_types == 0) return;
  const auto* types = reinterpret_cast<const ms::CatchableTypeArray*>(image + info->catchable_types);
  if (types->count < 1 || types->types[0] == 0) return;
  const auto* type = reinterpret_cast<const ms::CatchableType*>(image + types->types[0]);
  if (type->type == 0) return;
  const char* name = image + type->type + ms::kTypeDescriptorNameOffset;
  std::strncpy(out, name, sizeof(out) - 1);
  out[sizeof(out) - 1] = 0;
}

// Takes an exception of the outside form: the thrown object is ended here,
// while the thrower's frame that holds it still stands; nobody else ends it,
// as no catch of that compiler takes the exception.
LONG TakeOutsideException(EXCEPTION_POINTERS* pointers, Taken* taken) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  if (!IsOutsideCxxException(record)) return EXCEPTION_CONTINUE_SEARCH;
  void* object = reinterpret_cast<void*>(record->ExceptionInformation[ms::kParamObject]);
  const auto* info = reinterpret_cast<const ms::ThrowInfo*>(record->ExceptionInformation[ms::kParamThrowInfo]);
  const char* image = reinterpret_cast<const char*>(record->ExceptionInformation[ms::kParamImageBase]);
  taken->object = object;
  if (info == nullptr) {
    // A rethrow (`throw;`): the record names no object and no type. The
    // object in flight, if any, belongs to the catch that rethrew it and is
    // not known here: nothing is ended.
    std::strcpy(taken->type_name, "?");
    taken->rethrow = true;
    return EXCEPTION_EXECUTE_HANDLER;
  }
  ReadTypeName(image, info, taken->type_name);
  if (object != nullptr && info->unwind_function != 0 && image != nullptr)
    reinterpret_cast<ms::ObjectDestructor>(const_cast<char*>(image) + info->unwind_function)(object);
  return EXCEPTION_EXECUTE_HANDLER;
}

__attribute__((noinline)) bool RunUnderOutsideFilter(GuardedWork work, void* context, Taken* taken) {
  __try {
    CallWork(work, context);
  } __except (TakeOutsideException(GetExceptionInformation(), taken)) {
    return false;
  }
  return true;
}

// A holder's end (Release, Dispose), through the guard: one that raised
// counts as done.
void ReleaseThroughGuard(void (*release)(void*), void* object) {
  struct Work {
    void (*release)(void*);
    void* object;
  } work{release, object};
  RunOutsideCall([](void* context) {
    auto* at = static_cast<Work*>(context);
    at->release(at->object);
  }, &work);
}

// Set while the module's static objects are made, before any holder ends:
// both holders of a counted reference (IDC_AutoSPtr, T_ComRef) and the
// factories' holder (T_ObjectHolder).
[[maybe_unused]] const bool g_holders_routed =
    (rzlibbase_border::g_release_route = &ReleaseThroughGuard, comref_border::g_release_route = &ReleaseThroughGuard,
     objectholder_border::g_dispose_route = &ReleaseThroughGuard, true);

}  // namespace

bool RunOutsideCall(GuardedWork work, void* context) {
  Taken taken{};
  if (RunUnderOutsideFilter(work, context, &taken)) return true;
  // The libraries' protocol is the debugger output; "\a" marks an error.
  if (taken.rethrow) {
    DebugPrintf("\aborder: an outside library's rethrown C++ exception (no throw information) taken at its call; "
                "its object is not ended here\n");
  } else {
    DebugPrintf("\aborder: an outside library's C++ exception %s (object %p) taken at its call\n", taken.type_name,
                taken.object);
  }
  return false;
}

}  // namespace seh_ns
