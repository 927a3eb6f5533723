// The OFX plug-in's process-wide state: the product lock that serialises all
// work on the support library, the barrier of the open edit dialog and the
// plug-in's binding of the support library.
#ifndef PLUGINS_OFX_PLUGIN_STATE_H
#define PLUGINS_OFX_PLUGIN_STATE_H

#include <windows.h>

#include "effect_base.h"
#include "qllib/ql_lib.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

// The product lock, recursive. A structured exception may skip the frames
// that would leave it; the action dispatch then gives back every level the
// faulting thread still holds (ReleaseProductLockLevels).
void EnterProductLock();
void LeaveProductLock();
void ReleaseProductLockLevels();

class ProductLockScope {
 public:
  ProductLockScope() { EnterProductLock(); }
  ~ProductLockScope() { LeaveProductLock(); }
  ProductLockScope(const ProductLockScope&) = delete;
  ProductLockScope& operator=(const ProductLockScope&) = delete;
};

// Held (count 0 or more) while an edit dialog of the process is open.
extern TBarrier gbBarrierUiOpen;

// The binding; called under the product lock.
T_QlLib& QlLib();

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin

#endif  // PLUGINS_OFX_PLUGIN_STATE_H
