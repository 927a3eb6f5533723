// Critical sections: the library's lock for code that may run on several
// threads. A null section turns enter and leave into no-ops, so code that runs
// without a lock can pass null.
#ifndef BASE_CRITSEC_H
#define BASE_CRITSEC_H

#include <windows.h>

// A critical section in a process-heap block of its own, with spin count
// 1000; null when no memory.
CRITICAL_SECTION* NewCriticalSection();
// Deletes and frees a section of NewCriticalSection; null is ignored.
void FreeCriticalSection(CRITICAL_SECTION* section);
void IDL_EnterCriticalSection(CRITICAL_SECTION* section);
void IDL_LeaveCriticalSection(CRITICAL_SECTION* section);

// Owns one section of NewCriticalSection for its lifetime.
class T_CriticalSection {
 public:
  T_CriticalSection() : section_(NewCriticalSection()) {}
  ~T_CriticalSection() { FreeCriticalSection(section_); }
  T_CriticalSection(const T_CriticalSection&) = delete;
  T_CriticalSection& operator=(const T_CriticalSection&) = delete;

  // Null when the section could not be made (locking then does nothing).
  CRITICAL_SECTION* get() const { return section_; }

 private:
  CRITICAL_SECTION* section_;
};

// Holds a section entered for the scope; a null section is allowed.
class T_CriticalSectionLock {
 public:
  explicit T_CriticalSectionLock(CRITICAL_SECTION* section) : section_(section) {
    IDL_EnterCriticalSection(section_);
  }
  explicit T_CriticalSectionLock(const T_CriticalSection& section)
      : T_CriticalSectionLock(section.get()) {}
  ~T_CriticalSectionLock() { IDL_LeaveCriticalSection(section_); }
  T_CriticalSectionLock(const T_CriticalSectionLock&) = delete;
  T_CriticalSectionLock& operator=(const T_CriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION* section_;
};

#endif  // BASE_CRITSEC_H
