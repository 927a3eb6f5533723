// Our declarations of the companion library's component calls: class
// identifiers registered in a library's selector, and components made by
// class identifier (in a component library the companion opens, or among
// the companion's own components, such as the list container).
//
// A component library is opened by its file's base name
// ("Mirelanta40SpfGuiexp"); the companion reads its kind-7 entries and
// looks identifiers up in their records.
#ifndef VELTRATANDEM_TANDEM_COMPONENTS_H_
#define VELTRATANDEM_TANDEM_COMPONENTS_H_

#include "kcom/kcom.h"
#include "veltra/veltra.h"

// Appends the identifier to the selector with the number, under the type
// that the companion later hands the library's Library_QKCom_yaa for that
// identifier; non-zero on success.
extern "C" int Veltra_AppendGuid_lai(Veltra_Selector selector, const interface_kcom_ns::IDC_GUID* guid,
                                     int number);
// A new component of the class (count 1) in *out, or null there; 0 or -1.
extern "C" int Veltra_QKCom_aaa(const interface_kcom_ns::IDC_GUID* guid, interface_kcom_ns::IDC_Unknown** out,
                                interface_kcom_ns::IDC_Unknown* context);

#endif  // VELTRATANDEM_TANDEM_COMPONENTS_H_
