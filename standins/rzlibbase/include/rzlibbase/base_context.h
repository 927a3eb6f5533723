// The application base as the component libraries reach it: the base object
// (`main_ns::T_Base`, opaque here: the stand-in offers none of its services
// yet) and a context object offering T_GetBase, which a host passes when it
// creates a tab.
#ifndef RZLIBBASE_BASE_CONTEXT_H_
#define RZLIBBASE_BASE_CONTEXT_H_

#include "kcom/kcom.h"
#include "rzlibbase/rzlibbase.h"

// The process's one base object.
extern "C" RZLIBBASE_API main_ns::T_Base* RzLibBase_Base(void);
// A new context (count 1) whose T_GetBase answers the base object; its
// QueryInterface answers IDC_Unknown and T_GetBase only.
extern "C" RZLIBBASE_API interface_kcom_ns::IDC_Unknown* RzLibBase_NewBaseContext(void);

#endif  // RZLIBBASE_BASE_CONTEXT_H_
