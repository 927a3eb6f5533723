// Critical sections: the library's lock for code that may run on several
// threads. A null section turns enter and leave into no-ops, so code that runs
// without a lock can pass null.
#ifndef BASE_CRITSEC_H
#define BASE_CRITSEC_H

#include <windows.h>

#include "base/thread_annotations.h"

// A critical section in a process-heap block of its own, with spin count
// 1000; null when no memory.
CRITICAL_SECTION* NewCriticalSection();
// Deletes and frees a section of NewCriticalSection; null is ignored.
void FreeCriticalSection(CRITICAL_SECTION* section);
void IDL_EnterCriticalSection(CRITICAL_SECTION* section);
void IDL_LeaveCriticalSection(CRITICAL_SECTION* section);

// Owns one section of NewCriticalSection: the lock as the compiler's
// thread-safety analysis knows it, so data can name it (GUARDED_BY) and
// functions can require it (REQUIRES). The section is recursive; the
// analysis still wants each scope to enter it once.
class CAPABILITY("critical section") T_CriticalSection {
 public:
  // Made at once.
  T_CriticalSection() : section_(NewCriticalSection()) {}
  // Made later with Make: a lock whose life is not the object's (a plug-in's
  // lock lives from process attach to process detach).
  enum Deferred { kDeferred };
  constexpr explicit T_CriticalSection(Deferred) : section_(nullptr) {}
  ~T_CriticalSection() { Free(); }
  T_CriticalSection(const T_CriticalSection&) = delete;
  T_CriticalSection& operator=(const T_CriticalSection&) = delete;

  // Makes the section when there is none; false when no memory.
  bool Make();
  // Deletes the section; locking then does nothing until the next Make.
  void Free();

  void Enter() ACQUIRE() { IDL_EnterCriticalSection(section_); }
  void Leave() RELEASE() { IDL_LeaveCriticalSection(section_); }
  // Tells the analysis that the calling thread holds the section where it
  // cannot see the enter (a callback, a lambda run by a guard). Debug builds
  // check it against the section's owner.
  void AssertHeld() const ASSERT_CAPABILITY(this);

  // Null when the section could not be made (locking then does nothing).
  CRITICAL_SECTION* get() const { return section_; }

 private:
  CRITICAL_SECTION* section_;
};

// Holds a T_CriticalSection entered for the scope.
class SCOPED_CAPABILITY T_CriticalSectionLock {
 public:
  explicit T_CriticalSectionLock(T_CriticalSection& section) ACQUIRE(section) : section_(section) {
    section_.Enter();
  }
  ~T_CriticalSectionLock() RELEASE() { section_.Leave(); }
  T_CriticalSectionLock(const T_CriticalSectionLock&) = delete;
  T_CriticalSectionLock& operator=(const T_CriticalSectionLock&) = delete;

 private:
  T_CriticalSection& section_;
};

// Holds a bare section entered for the scope; a null section is allowed. For
// records whose layout keeps a CRITICAL_SECTION pointer (the protocol's): the
// analysis cannot see these, so new code takes a T_CriticalSection.
class T_BareCriticalSectionLock {
 public:
  explicit T_BareCriticalSectionLock(CRITICAL_SECTION* section) : section_(section) {
    IDL_EnterCriticalSection(section_);
  }
  ~T_BareCriticalSectionLock() { IDL_LeaveCriticalSection(section_); }
  T_BareCriticalSectionLock(const T_BareCriticalSectionLock&) = delete;
  T_BareCriticalSectionLock& operator=(const T_BareCriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION* section_;
};

#endif  // BASE_CRITSEC_H
