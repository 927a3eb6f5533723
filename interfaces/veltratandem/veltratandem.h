/* Our declarations of the data-tree companion library
 * (Mirelanta40veltratandemexp.dll): the application type, and libraries
 * opened by the type name they serve and driven through the library protocol
 * (autoconfig, Library_Open_y, Library_Info_y, Library_Base_y).
 *
 * The companion links the data tree library; an opened library stays open
 * and loaded for the rest of the process (opening a name again answers the
 * same library).
 */
#ifndef VELTRATANDEM_VELTRATANDEM_H_
#define VELTRATANDEM_VELTRATANDEM_H_

#include "veltra/veltra.h"

#ifdef __cplusplus
#define VELTRATANDEM_API extern "C"
#else
#define VELTRATANDEM_API extern
#endif

typedef struct Veltra_LibraryRec* Veltra_Library;

/* Notes the application type (the launcher sets 4); answers the one noted
 * before. A process starts with type 0. */
VELTRATANDEM_API int Veltra_SetApplicationType(int type);
VELTRATANDEM_API int Veltra_GetApplicationType(void);

/* Opens the library that serves a type: the handle's type name, or with a
 * null handle the name ("object.timeline"). Null when no library serves it,
 * when its autoconfig has no entry of that name or when it refuses the open. */
VELTRATANDEM_API Veltra_Library Veltra_OpenLibrary_ys(Veltra_Type type, const char* name);
/* The function table the library handed out (8-byte words), null for null. */
VELTRATANDEM_API void* const* Veltra_LibraryBase_j(Veltra_Library library);

#endif /* VELTRATANDEM_VELTRATANDEM_H_ */
