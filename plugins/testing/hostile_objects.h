// Host objects and records as a broken host hands them over: a wild pointer
// (no object behind it) and an object every operation of which faults. The
// plug-ins' tables of hostile calls give these to every export and operation.
#ifndef PLUGINS_TESTING_HOSTILE_OBJECTS_H
#define PLUGINS_TESTING_HOSTILE_OBJECTS_H

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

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

// An object whose table has `kSlots` operations that all fault. Handed over
// as any interface: `as<T>()`.
class FaultingObject {
 public:
  static constexpr int kSlots = 64;
  FaultingObject() {
    for (auto& slot : table_) slot = reinterpret_cast<void*>(&FaultingOperation);
    object_.table = table_;
  }
  FaultingObject(const FaultingObject&) = delete;
  FaultingObject& operator=(const FaultingObject&) = delete;

  template <class T>
  T* as() {
    return reinterpret_cast<T*>(&object_);
  }

 private:
  struct Layout {
    void** table;
    uint8_t fields[256];  // reads of the object's own fields find zeros
  };
  void* table_[kSlots];
  Layout object_ = {};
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
