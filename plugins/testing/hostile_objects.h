// Host objects and records as a broken host hands them over: a wild pointer
// (no object behind it), an object every operation of which faults, and one
// every operation of which raises the host's C++ exception. The
// plug-ins' tables of hostile calls give these to every export and operation.
#ifndef PLUGINS_TESTING_HOSTILE_OBJECTS_H
#define PLUGINS_TESTING_HOSTILE_OBJECTS_H

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "ms_exception.h"

namespace plugins_testing {

// An address no object lives at: reading it faults, and so does calling
// through it. Low enough that nothing is ever mapped there.
template <class T>
T* Wild() {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(0x10));
}

// Called in every slot of a faulting object's table; the x64 calling
// convention lets one function stand in for any operation.
inline void FaultingOperation() { *static_cast<volatile int*>(nullptr) = 1; }

// An object whose table has `kSlots` places, each filled with one given
// operation (the x64 calling convention lets one function stand in for any
// operation). Handed over as any interface: `as<T>()`.
class TableObject {
 public:
  static constexpr int kSlots = 64;
  TableObject(const TableObject&) = delete;
  TableObject& operator=(const TableObject&) = delete;

  template <class T>
  T* as() {
    return reinterpret_cast<T*>(&object_);
  }

 protected:
  explicit TableObject(void* operation) {
    for (auto& slot : table_) slot = operation;
    object_.table = table_;
  }
  void* table_[kSlots];

 private:
  struct Object {
    void** table;
    uint8_t fields[256];  // reads of the object's own fields find zeros
  };
  Object object_ = {};
};

// An object every operation of which faults.
class FaultingObject : public TableObject {
 public:
  FaultingObject() : TableObject(reinterpret_cast<void*>(&FaultingOperation)) {}
};

// A host built by Microsoft's compiler whose operation fails in C++ (a
// failed allocation, an error of its own) raises a C++ exception of that
// compiler's form (interfaces/ms_exception.h). The records of the raise live
// in this image; the thrown object's destructor counts its ends, since the
// one that takes the exception must end the object once.
namespace raised_detail {
namespace ms = ms_exception_ns;
extern "C" IMAGE_DOS_HEADER __ImageBase;

struct Counts {
  volatile LONG raised;
  volatile LONG ended;
};
inline Counts g_counts = {};
inline int64_t g_thrown = 0;
inline void EndThrown(void*) { InterlockedIncrement(&g_counts.ended); }

struct Records {
  ms::TypeDescriptor<24> type;
  ms::CatchableType catchable;
  ms::CatchableTypeArray types;
  ms::ThrowInfo info;
};
inline Records g_records = {{nullptr, nullptr, ".?AVHostFailure@@"}, {}, {}, {}};

inline int32_t Offset(const void* at) {
  return static_cast<int32_t>(reinterpret_cast<const char*>(at) - reinterpret_cast<const char*>(&__ImageBase));
}

// Called in every raising slot of a raising object's table; as with the
// faulting object, one function stands in for any operation.
[[noreturn]] inline void RaisingOperation() {
  g_records.catchable = {1, Offset(&g_records.type), 0, -1, 0, sizeof(g_thrown), 0};
  g_records.types = {1, {Offset(&g_records.catchable)}};
  g_records.info = {0, Offset(reinterpret_cast<const void*>(&EndThrown)), 0, Offset(&g_records.types)};
  InterlockedIncrement(&g_counts.raised);
  const ULONG_PTR parameters[ms::kParamCount] = {ms::kMagic, reinterpret_cast<ULONG_PTR>(&g_thrown),
                                                 reinterpret_cast<ULONG_PTR>(&g_records.info),
                                                 reinterpret_cast<ULONG_PTR>(&__ImageBase)};
  RaiseException(ms::kCode, EXCEPTION_NONCONTINUABLE, ms::kParamCount, parameters);
  for (;;) {
  }
}

inline ULONG CountingOperation() { return 1; }
}  // namespace raised_detail

// How many host exceptions the raising objects raised, and how many thrown
// objects were ended since the process began: equal when every one was
// taken where it was raised.
inline LONG HostExceptionsRaised() { return raised_detail::g_counts.raised; }
inline LONG HostExceptionsEnded() { return raised_detail::g_counts.ended; }

// An object every operation of which raises a host's C++ exception. Laid
// out as a counted object (`kCounted`), its AddRef and Release (places 1
// and 2) answer 1 instead: a host does not fail there, and the holders end
// what they hold through them.
class RaisingObject : public TableObject {
 public:
  enum Layout { kCounted, kEveryOperation };
  explicit RaisingObject(Layout layout = kCounted)
      : TableObject(reinterpret_cast<void*>(&raised_detail::RaisingOperation)) {
    if (layout == kCounted) table_[1] = table_[2] = reinterpret_cast<void*>(&raised_detail::CountingOperation);
  }
};

// One row of a table of hostile calls: what it does and what it must answer.
template <class Answer>
struct HostileCase {
  const char* name;
  std::function<Answer()> call;
  Answer answer;
};

template <class Answer>
void ExpectAnswers(const std::vector<HostileCase<Answer>>& cases) {
  for (const HostileCase<Answer>& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.answer, c.call());
  }
}

}  // namespace plugins_testing

#endif  // PLUGINS_TESTING_HOSTILE_OBJECTS_H
