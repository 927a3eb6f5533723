#include "plugin_state.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

TBarrier gbBarrierUiOpen;

namespace {

class ProductLock {
 public:
  ProductLock() { InitializeCriticalSection(&section_); }
  ~ProductLock() { DeleteCriticalSection(&section_); }
  ProductLock(const ProductLock&) = delete;
  ProductLock& operator=(const ProductLock&) = delete;
  CRITICAL_SECTION* get() { return &section_; }

 private:
  CRITICAL_SECTION section_;
};

ProductLock& Lock() {
  static ProductLock lock;
  return lock;
}

// The levels the calling thread holds.
thread_local int tLevels = 0;

}  // namespace

void EnterProductLock() {
  EnterCriticalSection(Lock().get());
  ++tLevels;
}

void LeaveProductLock() {
  if (tLevels == 0) return;
  --tLevels;
  LeaveCriticalSection(Lock().get());
}

void ReleaseProductLockLevels() {
  while (tLevels > 0) LeaveProductLock();
}

T_QlLib& QlLib() {
  static T_QlLib lib;
  return lib;
}

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin
