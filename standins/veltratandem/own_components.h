// The companion's own components (the undo record; the list container) and
// what the companion says about identifiers.
#ifndef STANDINS_VELTRATANDEM_OWN_COMPONENTS_H_
#define STANDINS_VELTRATANDEM_OWN_COMPONENTS_H_

#include <string>

#include "kcom/kcom.h"

namespace tandem_components {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GuidText(const interface_kcom_ns::IDC_GUID& guid);

// True when the class is one of the companion's own; *out then holds the new
// component or null.
// Counts the object among the live components for its lifetime.
struct LiveCount {
  LiveCount();
  ~LiveCount();
};

// The drop-target and drag-source components (dragdrop.cc); false for
// other identifiers.
bool MakeDragDrop(const interface_kcom_ns::IDC_GUID& guid, interface_kcom_ns::IDC_Unknown** out);

bool MakeOwn(const interface_kcom_ns::IDC_GUID& guid, interface_kcom_ns::IDC_Unknown** out,
             interface_kcom_ns::IDC_Unknown* context);

}  // namespace tandem_components

#endif  // STANDINS_VELTRATANDEM_OWN_COMPONENTS_H_
