// The product's effect instance (its class stays inside its source file).
#ifndef PLUGINS_OFX_MIRELANTA_PLUGIN_H
#define PLUGINS_OFX_MIRELANTA_PLUGIN_H

#include "effect_base.h"

namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin {

// Null when out of memory; the caller runs RunInBarrierSection and deletes
// it when that fails.
OfxImageFilterEffectBase* NewMirelantaPlugin(OfxImageEffectHandle handle, int32_t context);

}  // namespace Korval::Tessark::Media::Plugin::SonyOFX_Plugin

#endif  // PLUGINS_OFX_MIRELANTA_PLUGIN_H
