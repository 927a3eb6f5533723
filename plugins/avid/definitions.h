// What the host learns at load: the plug-in and its four components.
#ifndef AVID_DEFINITIONS_H
#define AVID_DEFINITIONS_H

#include "plugin_state.h"

namespace avid_ns {

// Both throw AvxError with the code of a host call that failed.
void DefinePlugin(IUnknown* host, IUnknown** definition);
void DefineComponent(IUnknown* host, int32_t index, IUnknown** definition);

}  // namespace avid_ns

#endif  // AVID_DEFINITIONS_H
