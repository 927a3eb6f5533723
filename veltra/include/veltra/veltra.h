/* The data tree library's C interface (Mirelanta40veltra1exp.dll).
 *
 * A document is a tree of typed, named nodes addressed by paths. Every
 * function sets (or, where its documentation says so, leaves) the one
 * library-wide last error that Veltra_LastError answers. Handles are opaque;
 * each is released by its own Free function, which accepts null. Texts are
 * read into caller buffers given as (buffer, size including the terminating
 * 0); the size to provide is asked with the matching size function.
 *
 * An address is the triple (iterator or null, path object or null, path text
 * or null): start at the iterator (the root when null), follow the path
 * object, then the text.
 */
#ifndef VELTRA_VELTRA_H_
#define VELTRA_VELTRA_H_

#include <stdint.h>

#ifdef __cplusplus
#define VELTRA_EXTERN extern "C"
#else
#define VELTRA_EXTERN extern
#endif

#define VELTRA_API VELTRA_EXTERN
#if defined(VELTRA_STATIC)
#define VELTRA_DATA VELTRA_EXTERN
#else
#define VELTRA_DATA VELTRA_EXTERN __declspec(dllimport)
#endif

typedef struct Veltra_IteratorRec* Veltra_Iterator;
typedef struct Veltra_PathRec* Veltra_Path;
typedef struct Veltra_TypeRec* Veltra_Type;
typedef struct Veltra_SelectorRec* Veltra_Selector;
typedef struct Veltra_NotifyPoolRec* Veltra_NotifyPool;
typedef struct Veltra_NotifyRec* Veltra_Notify;
typedef struct Veltra_DriverRec* Veltra_Driver;
typedef struct Veltra_DriverHandleRec* Veltra_DriverHandle;
typedef struct Veltra_BaseRec* Veltra_Base;
typedef struct Veltra_TypeHandlerRec* Veltra_TypeHandler;

/* Public error codes (Veltra_LastError). */
enum {
  VELTRA_OK = 0,
  VELTRA_ERR_GENERAL = 1,
  VELTRA_ERR_SUBPATH_COUNT = 2,
  VELTRA_ERR_NOT_FOUND = 3,
  VELTRA_ERR_WRONG_TYPE = 4,
  VELTRA_ERR_NOT_EMPTY = 5,
  VELTRA_ERR_NO_PARENT = 6,
  VELTRA_ERR_EXISTS = 7,
  VELTRA_ERR_NOT_SUPPORTED = 8,
  VELTRA_ERR_DRIVER_9 = 9,
  VELTRA_ERR_BUFFER_TOO_SMALL = 10,
  VELTRA_ERR_NO_LINK_TARGET = 11,
  VELTRA_ERR_UNKNOWN_TYPE = 12,
  VELTRA_ERR_CONNECTED_ELSEWHERE = 13,
  VELTRA_ERR_POSITION_RANGE = 14,
  VELTRA_ERR_VECTOR_RANGE = 15,
  VELTRA_ERR_NAME_INDEX = 16,
  VELTRA_ERR_DRIVER_17 = 17,
  VELTRA_ERR_ALREADY_REPLIED = 18
};

/* ---- Library frame ---------------------------------------------------- */

/* The version text; it begins with "$VER: veltra1 1.42.21". */
VELTRA_DATA const char* gb_VersionString;

/* Joins the library (the first call builds it): 1, or 0 when building failed. */
VELTRA_API int Veltra_Init(void);
/* Leaves the library; the last leave tears it down. */
VELTRA_API void Veltra_Cleanup(void);
/* 1: the major version (1); 2: the build (21); else 0. Leaves the last error. */
VELTRA_API int Veltra_Info_i(int what);
/* The last error; reading it does not clear it. */
VELTRA_API int Veltra_LastError(void);
/* Stores the code unchanged as the last error and answers it (driver
 * callbacks report their failures this way). */
VELTRA_API int Veltra_SetError_hi(Veltra_DriverHandle handle, int code);
/* Stores the debug setting and answers it; nothing reads it. */
VELTRA_API int Veltra_Debug(int value);
/* Debug text output of handles, through the debugger output. */
VELTRA_API void Veltra_Print_y(Veltra_Type type);
VELTRA_API void Veltra_Print_l(Veltra_Selector selector);
VELTRA_API void Veltra_Print_li(Veltra_Selector selector, int id);
VELTRA_API void Veltra_Print_p(Veltra_Path path);
VELTRA_API void Veltra_Print_t(Veltra_Iterator iterator);
VELTRA_API void Veltra_Print_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text);

#endif /* VELTRA_VELTRA_H_ */
