// The plug-in's one class object: made by the first DllGetClassObject and
// kept until the plug-in is unloaded. It remembers the class last asked for
// and makes effect objects only for the effect's class.
#ifndef MAGIX_CLASS_FACTORY_H
#define MAGIX_CLASS_FACTORY_H

#include <unknwn.h>
#include <windows.h>

namespace magix_ns {

HRESULT GetClassObject(const GUID* cls, const GUID* iid, void** object);
void DestroyClassObject();

}  // namespace magix_ns

#endif  // MAGIX_CLASS_FACTORY_H
