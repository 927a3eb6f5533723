// What the host learns at load: the plug-in and its four components; and
// the objects the host's definition factory makes.
#ifndef AVID_DEFINITIONS_H
#define AVID_DEFINITIONS_H

#include "plugin_state.h"

namespace avid_ns {

// Each throws AvxError with the code of a host call that failed.
void DefinePlugin(IUnknown* host, IUnknown** definition);
void DefineComponent(IUnknown* host, int32_t index, IUnknown** definition);
// An object of the host's class `cls` with its interface `iid` in *out,
// made by the host's definition factory.
void CreateHostObject(IUnknown* host, const GUID& cls, const GUID& iid, void** out);

}  // namespace avid_ns

#endif  // AVID_DEFINITIONS_H
