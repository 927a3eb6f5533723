/*
 * Creates, enters and frees critical sections that live in blocks from the library's allocator.
 * The free functions accept null and then do nothing, and T_CriticalSection builds on them to make
 * its section late and drop it again.
 */
#include "base/critsec.h"

#include "base/check.h"
#include "base/mempool.h"

namespace {

constexpr DWORD kSpinCount = 1000;

}  // namespace

CRITICAL_SECTION* NewCriticalSection() {
  void* block = IDL_AllocVec(sizeof(CRITICAL_SECTION), 1);
  if (!block) return nullptr;
  CRITICAL_SECTION* section = static_cast<CRITICAL_SECTION*>(block);
  // If the spin count cannot be set up, a plain section is made instead, so the caller still gets
  // a usable one.
  if (!InitializeCriticalSectionAndSpinCount(section, kSpinCount)) {
    InitializeCriticalSection(section);
  }
  return section;
}

void FreeCriticalSection(CRITICAL_SECTION* section) {
  if (!section) return;
  // The section must be deleted while its memory is still there, and no thread may own it then.
  DeleteCriticalSection(section);
  IDL_FreeVec(section);
}

void IDL_EnterCriticalSection(CRITICAL_SECTION* section) {
  if (section) EnterCriticalSection(section);
}

void IDL_LeaveCriticalSection(CRITICAL_SECTION* section) {
  if (section) LeaveCriticalSection(section);
}

bool T_CriticalSection::Make() {
  // The test and the store are not locked, so threads must not race to make the section.
  if (!section_) section_ = NewCriticalSection();
  return section_ != nullptr;
}

void T_CriticalSection::Free() {
  FreeCriticalSection(section_);
  section_ = nullptr;
}

void T_CriticalSection::AssertHeld() const {
  // Without a section nothing is locked, so nothing can be held.
  BASE_DCHECK(!section_ || HandleToULong(section_->OwningThread) == GetCurrentThreadId());
}
