/*
 * Defines the process-wide lock and barrier, and builds the library binding on first use.
 */
#include "plugin_state.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

TBarrier gbBarrierUiOpen;

T_EntryLock gProductLock;

T_QlLib& QlLib() {
  static T_QlLib lib;
  return lib;
}

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin
