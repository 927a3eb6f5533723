// The OFX plug-in's process-wide state: the product lock that serialises all
// work on the support library, the barrier of the open edit dialog and the
// plug-in's binding of the support library.
#ifndef PLUGINS_OFX_PLUGIN_STATE_H
#define PLUGINS_OFX_PLUGIN_STATE_H

#include <windows.h>

#include "effect_base.h"
#include "qllib/entry_frame.h"
#include "qllib/ql_lib.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

// The product lock, in the entry frame: the action dispatch gives back every
// level a faulting action skipped.
extern T_EntryLock gProductLock;

class SCOPED_CAPABILITY ProductLockScope : public T_EntryLockScope {
 public:
  ProductLockScope() ACQUIRE(gProductLock) : T_EntryLockScope(gProductLock) {}
  ~ProductLockScope() RELEASE() = default;
};

// Held (count 0 or more) while an edit dialog of the process is open.
extern TBarrier gbBarrierUiOpen;

// The binding, reached only with the product lock held.
T_QlLib& QlLib() REQUIRES(gProductLock);

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin

#endif  // PLUGINS_OFX_PLUGIN_STATE_H
