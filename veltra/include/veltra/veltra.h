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
 *
 * The library takes no locks: call it from one thread at a time.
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
/* Leaves the library; the last leave tears it down. Called from a callback
 * inside a library call, it leaves at once, but what it frees goes when the
 * outermost call has ended (an Init made meanwhile keeps the library). */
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

/* ---- Name escaping ---------------------------------------------------- */

/* Escapes an arbitrary text into a node name of safe characters ("%" doubled,
 * other unsafe bytes as "%00xx"). 1; 0 with an empty buffer. Success leaves
 * the last error as it was. */
VELTRA_API int Veltra_String2Name_ssi(const char* text, char* buffer, int size);
/* The inverse of Veltra_String2Name_ssi; a malformed escape fails with 1. */
VELTRA_API int Veltra_Name2String_ssi(const char* name, char* buffer, int size);

/* ---- Path objects ----------------------------------------------------- */

VELTRA_API Veltra_Path Veltra_AllocPath_ps(Veltra_Path path, const char* text);
VELTRA_API Veltra_Path Veltra_AllocPath_pii(Veltra_Path path, int index, int count);
VELTRA_API Veltra_Path Veltra_Clone_p(Veltra_Path path);
VELTRA_API void Veltra_Free_p(Veltra_Path path);
VELTRA_API int Veltra_AddPath_pps(Veltra_Path path, Veltra_Path other, const char* text);
VELTRA_API int Veltra_AddPath_ppii(Veltra_Path path, Veltra_Path other, int index, int count);
VELTRA_API int Veltra_SubPath_pi(Veltra_Path path, int n);
VELTRA_API int Veltra_NumOf_p(Veltra_Path path);
VELTRA_API int Veltra_IsEqual_pp(Veltra_Path a, Veltra_Path b);
VELTRA_API int Veltra_ReadNameSize_pii(Veltra_Path path, int index, int* size);
VELTRA_API int Veltra_ReadNameSize_piii(Veltra_Path path, int index, int count, int* size);
VELTRA_API int Veltra_ReadName_pisi(Veltra_Path path, int index, char* buffer, int size);
VELTRA_API int Veltra_ReadName_piisi(Veltra_Path path, int index, int count, char* buffer,
                                     int size);
VELTRA_API int Veltra_WriteName_pis(Veltra_Path path, int index, const char* text);
VELTRA_API int Veltra_WriteName_pipii(Veltra_Path path, int index, Veltra_Path other,
                                      int other_index, int other_count);
VELTRA_API int Veltra_InsertName_pis(Veltra_Path path, int index, const char* text);
VELTRA_API int Veltra_InsertName_pipii(Veltra_Path path, int index, Veltra_Path other,
                                       int other_index, int other_count);
VELTRA_API int Veltra_RemoveName_pii(Veltra_Path path, int index, int count);

/* ---- Types and selectors ---------------------------------------------- */

VELTRA_API Veltra_Type Veltra_AllocType_si(const char* text, int unused);
VELTRA_API Veltra_Type Veltra_AllocType_li(Veltra_Selector selector, int id);
VELTRA_API Veltra_Type Veltra_AllocType_tps(Veltra_Iterator iterator, Veltra_Path path,
                                            const char* text);
VELTRA_API Veltra_Type Veltra_Clone_y(Veltra_Type type);
VELTRA_API void Veltra_Free_y(Veltra_Type type);
VELTRA_API int Veltra_ReadString_ysi(Veltra_Type type, char* buffer, int size);
VELTRA_API int Veltra_IsEqual_yy(Veltra_Type a, Veltra_Type b);
VELTRA_API int Veltra_IsEqual_ys(Veltra_Type type, const char* text);
VELTRA_API Veltra_Selector Veltra_AllocSelector(void);
VELTRA_API void Veltra_Free_l(Veltra_Selector selector);
VELTRA_API int Veltra_Append_lysi(Veltra_Selector selector, Veltra_Type type, const char* text,
                                  int id);
VELTRA_API int Veltra_ObtainID_lys(Veltra_Selector selector, Veltra_Type type, const char* text);
VELTRA_API int Veltra_SelectorID_lys(Veltra_Selector selector, Veltra_Type type,
                                     const char* text);
VELTRA_API int Veltra_SelectorID_li(Veltra_Selector selector, int index);
VELTRA_API int Veltra_NumOf_l(Veltra_Selector selector);

/* ---- Iterators ---------------------------------------------------------- */

VELTRA_API Veltra_Iterator Veltra_AllocIterator_tps(Veltra_Iterator iterator, Veltra_Path path,
                                                    const char* text);
VELTRA_API Veltra_Iterator Veltra_AllocIterator_tpsi(Veltra_Iterator iterator, Veltra_Path path,
                                                     const char* text, int follow);
VELTRA_API Veltra_Iterator Veltra_AllocIterator_tpsiii(Veltra_Iterator iterator,
                                                       Veltra_Path path, const char* text,
                                                       int index, int mode, int follow);
VELTRA_API Veltra_Iterator Veltra_Clone_t(Veltra_Iterator iterator);
VELTRA_API void Veltra_Free_t(Veltra_Iterator iterator);
VELTRA_API int Veltra_IsEqual_tt(Veltra_Iterator a, Veltra_Iterator b);
VELTRA_API Veltra_Iterator Veltra_AllocParent_ti(Veltra_Iterator iterator, int levels);
VELTRA_API Veltra_Iterator Veltra_AllocEnter_t(Veltra_Iterator iterator);
VELTRA_API int Veltra_Begin_t(Veltra_Iterator iterator);
VELTRA_API int Veltra_Begin_ti(Veltra_Iterator iterator, int index);
VELTRA_API int Veltra_Begin_tii(Veltra_Iterator iterator, int offset, int mode);
VELTRA_API int Veltra_Next_t(Veltra_Iterator iterator);
VELTRA_API int Veltra_Find_ts(Veltra_Iterator iterator, const char* name);
VELTRA_API int Veltra_Find_tpi(Veltra_Iterator iterator, Veltra_Path path, int index);
VELTRA_API int Veltra_Match_ts(Veltra_Iterator iterator, const char* pattern);
VELTRA_API int Veltra_EnableNotify_t(Veltra_Iterator iterator);
VELTRA_API int Veltra_DisableNotify_t(Veltra_Iterator iterator);
VELTRA_API int Veltra_Touch_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text);

/* ---- Tree operations ---------------------------------------------------- */

/* A make, load, copy or move needs a name for the new node: an address
 * whose last part is a step ("/" alone, "..") leads to a node that is there
 * and fails with VELTRA_ERR_EXISTS. */
VELTRA_API int Veltra_MakeDir_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text);
VELTRA_API int Veltra_MakeAnonymous_tps(Veltra_Iterator iterator, Veltra_Path path,
                                        const char* text);
VELTRA_API int Veltra_MakeMultiName_tps(Veltra_Iterator iterator, Veltra_Path path,
                                        const char* text);
VELTRA_API int Veltra_MakeDirTree_tps(Veltra_Iterator iterator, Veltra_Path path,
                                      const char* text);
VELTRA_API int Veltra_Make_tpsy(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                Veltra_Type type);
VELTRA_API Veltra_Iterator Veltra_AllocMakeDir_tpsi(Veltra_Iterator iterator, Veltra_Path path,
                                                    const char* text, int exclusive);
VELTRA_API Veltra_Iterator Veltra_AllocMakeAnonymous_tpsi(Veltra_Iterator iterator,
                                                          Veltra_Path path, const char* text,
                                                          int exclusive);
VELTRA_API Veltra_Iterator Veltra_AllocMakeMultiName_tpsi(Veltra_Iterator iterator,
                                                          Veltra_Path path, const char* text,
                                                          int exclusive);
VELTRA_API int Veltra_Remove_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                  int allow);
VELTRA_API int Veltra_Remove_tpsiiii(Veltra_Iterator iterator, Veltra_Path path,
                                     const char* text, int index, int mode, int count,
                                     int allow);
VELTRA_API int Veltra_IsInfinite_tpstps(Veltra_Iterator iterator, Veltra_Path path,
                                        const char* text, Veltra_Iterator iterator2,
                                        Veltra_Path path2, const char* text2);
VELTRA_API int Veltra_MovePosition_tpsii(Veltra_Iterator iterator, Veltra_Path path,
                                         const char* text, int index, int mode);
VELTRA_API int Veltra_Position_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text);
VELTRA_API int Veltra_Position_tpsi(Veltra_Iterator iterator, Veltra_Path path,
                                    const char* text, int mode);
VELTRA_API int Veltra_GetMembers_tps(Veltra_Iterator iterator, Veltra_Path path,
                                     const char* text);
VELTRA_API int Veltra_IsEmpty_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text);
VELTRA_API int Veltra_IsExists_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text);
VELTRA_API int Veltra_IsExists_tpsii(Veltra_Iterator iterator, Veltra_Path path,
                                     const char* text, int index, int mode);
VELTRA_API int Veltra_IsParentExists_tps(Veltra_Iterator iterator, Veltra_Path path,
                                         const char* text);
VELTRA_API int Veltra_IsRoot_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text);
VELTRA_API int Veltra_IsDir_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text);
VELTRA_API int Veltra_IsLink_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text);
VELTRA_API int Veltra_IsAnonymous_tps(Veltra_Iterator iterator, Veltra_Path path,
                                      const char* text);
VELTRA_API int Veltra_IsType_tpsy(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                  Veltra_Type type);
VELTRA_API int Veltra_IsEqual_tpsitpsi(Veltra_Iterator iterator, Veltra_Path path,
                                       const char* text, int levels, Veltra_Iterator iterator2,
                                       Veltra_Path path2, const char* text2, int levels2);
VELTRA_API int Veltra_IsEqual_tpsiys(Veltra_Iterator iterator, Veltra_Path path,
                                     const char* text, int levels, Veltra_Type type,
                                     const char* type_text);
VELTRA_API int Veltra_NumOfNameParts_tps(Veltra_Iterator iterator, Veltra_Path path,
                                         const char* text);
VELTRA_API int Veltra_ReadNameSize_tpsi(Veltra_Iterator iterator, Veltra_Path path,
                                        const char* text, int* size);
VELTRA_API int Veltra_ReadName_tpssi(Veltra_Iterator iterator, Veltra_Path path,
                                     const char* text, char* buffer, int size);
VELTRA_API int Veltra_ReadNameSize_tpsiii(Veltra_Iterator iterator, Veltra_Path path,
                                          const char* text, int first, int count, int* size);
VELTRA_API int Veltra_ReadName_tpsiisi(Veltra_Iterator iterator, Veltra_Path path,
                                       const char* text, int first, int count, char* buffer,
                                       int size);
VELTRA_API Veltra_Path Veltra_AllocResultPath_tps(Veltra_Iterator iterator, Veltra_Path path,
                                                  const char* text);
/* ---- Streams, node types, drivers and unknown-type handlers ------------ */

/* What a stream callback receives (48 bytes). Kind 1 reads up to `length`
 * bytes to `data` and sets `count`; kind 2 writes `length` bytes from `data`
 * and sets `count`; kind 3 makes the next transfer start at `position`,
 * counted from the first byte the library moved through this callback. */
typedef struct Veltra_StreamRequest {
  void* user;        /* the caller's user value */
  int32_t error;     /* the callback's own error number; not read */
  int32_t padding;
  void* reserved[2];
  union {
    void* data;        /* kinds 1 and 2 */
    int32_t position;  /* kind 3 */
  };
  int32_t length;
  int32_t count;     /* set by the callback */
} Veltra_StreamRequest;

/* Answers not 0 for success; a kind it does not serve answers 0. */
typedef int (*Veltra_StreamCallback)(int kind, Veltra_StreamRequest* request);

/* Saves the addressed container (links are followed) to a file, through a
 * callback, or, with a file name, to the file with the callback as progress
 * report (kind 3 calls whose position is the bytes written so far). A null
 * format-type name is stored as an empty one. Callers' code that the save
 * runs (this callback, the drivers' save callbacks) may read the tree; a
 * change it makes to the tree fails the save with error 1 (see the driver
 * callbacks below). */
VELTRA_API int Veltra_Save_tpsss(Veltra_Iterator it, Veltra_Path path, const char* text,
                                 const char* file_name, const char* format_type);
VELTRA_API int Veltra_Save_tpssav(Veltra_Iterator it, Veltra_Path path, const char* text,
                                  const char* format_type, Veltra_StreamCallback callback,
                                  void* user);
VELTRA_API int Veltra_Save_tpsssav(Veltra_Iterator it, Veltra_Path path, const char* text,
                                   const char* file_name, const char* format_type,
                                   Veltra_StreamCallback callback, void* user);
/* Loads a stream into a new "part" node at the address. With an expected
 * format-type name a stream of another format type is refused (error 4). */
VELTRA_API int Veltra_Load_tpsss(Veltra_Iterator it, Veltra_Path path, const char* text,
                                 const char* file_name, const char* format_type);
VELTRA_API int Veltra_Load_tpssav(Veltra_Iterator it, Veltra_Path path, const char* text,
                                  const char* format_type, Veltra_StreamCallback callback,
                                  void* user);
VELTRA_API int Veltra_Load_tpsssav(Veltra_Iterator it, Veltra_Path path, const char* text,
                                   const char* file_name, const char* format_type,
                                   Veltra_StreamCallback callback, void* user);

/* Driver callbacks: not 0 for success. On failure a callback sets its public
 * code with Veltra_SetError_hi first.
 *
 * The save and load callbacks may call any export, and the tree they change
 * is the one the save or load goes on with. One rule for value and
 * directory drivers alike:
 *  - Save: any change to the tree (a node made, removed, moved or renamed, a
 *    value written, a driver freed while nodes of its type live) fails the
 *    save with error 1 when the callback returns, unless the callback
 *    answered 0 with a code of its own. The change stays. A save that
 *    answers 1 has therefore written the tree exactly as it stands.
 *  - Load: changes are allowed and seen: what the callback adds to or
 *    removes from the tree being loaded (reached through
 *    Veltra_AllocIterator_h) is part of the loaded tree. Removing or moving
 *    away the node being loaded or a container being filled with it fails
 *    the load with error 1, and nothing of the loaded tree is inserted.
 * After a callback removed its own node, its handle reaches nothing.
 *
 * Every other callback of the caller's code that runs inside a library call
 * (the driver callbacks below, notifications called at once or from a
 * queue, commands received during a send or a synchronous send, released
 * commands that serve or touch their target, unknown-type handlers) may
 * call any export and change the tree too. What the running call stands on
 * is checked when the callback returns:
 *  - Write and read: a write or read callback that removed its node, or a
 *    container above it, fails the write or read with error 1 (the write's
 *    set event is not sent, the read's value is not taken; a Set export
 *    then makes the node anew, as after any failed write).
 *  - Make and copy: a copy fails with error 1 when a make callback run for
 *    it (a copy's clone) changed the tree at all (as a save does); it then
 *    takes back what it had copied (those nodes' destroy callbacks run) and
 *    puts back the nodes it had replaced. Nodes a copy replaces are
 *    destroyed when the copy has ended.
 *  - Destroy: while a node's contents are destroyed (its destroy callback
 *    and those of the nodes below it run), it and the containers above it
 *    stay: removing, moving, swapping or replacing one of them, or freeing
 *    the base that holds it, answers 0 with error 1. Each node's destroy
 *    callback runs once.
 *  - Notifications: a remove, move, swap, copy or touch whose other place
 *    (a second node, a destination, the node to touch afterwards) was
 *    removed by a notification it raised fails with error 1; what it did
 *    before stays. An event's iterator whose place went reads error 1.
 *  - Queues and commands: a callback may free, connect and disconnect
 *    notifications, clean and process queues, send, and free a pool, even
 *    the one that runs it; the running call then ends without reaching it.
 *    A command's tree that a destroy callback lets go (dropping, sending or
 *    replacing the definition, freeing the pool) while a node of that tree
 *    is being removed stays until the outermost call has ended; the removal
 *    goes on and succeeds.
 *  - Handles: a callback may free any handle, also the iterator, path
 *    object, type handle, notification, pool or driver of the call running
 *    it. The handle is dead at once (a later use answers error 1, and so
 *    does the running call when it looks the handle up only after the
 *    callback); a call that holds it already goes on with it, and its
 *    memory goes when the outermost call has ended. Freeing a driver lets
 *    go of its nodes at once (their destroy callbacks run); for a running
 *    save or copy that is a change of the tree.
 *  - Veltra_Cleanup: see there.
 * The tree always stays whole: a node is in its place or gone with its
 * destroy callback run once. */
typedef int (*Veltra_DriverMakeCallback)(Veltra_DriverHandle handle, Veltra_DriverHandle source);
typedef int (*Veltra_DriverCallback)(Veltra_DriverHandle handle);
typedef int (*Veltra_DriverValueCallback)(Veltra_DriverHandle handle, Veltra_Type type,
                                          void* data, int size);

/* Registers a node type served by six callbacks: make or copy (source null for
 * a new node), destroy, write by type, read by type, load, save. The type's
 * name is the handle's when one is given, else the text. A value-like driver
 * makes leaves; a directory driver makes "dir" containers whose children are
 * saved and loaded before the driver's own bytes. */
VELTRA_API Veltra_Driver Veltra_AllocDriver_ysi6(Veltra_Type type, const char* name, int user_size,
                                                 Veltra_DriverMakeCallback make,
                                                 Veltra_DriverCallback destroy,
                                                 Veltra_DriverValueCallback write,
                                                 Veltra_DriverValueCallback read,
                                                 Veltra_DriverCallback load,
                                                 Veltra_DriverCallback save);
VELTRA_API Veltra_Driver Veltra_AllocDirDriver_ysi6(Veltra_Type type, const char* name,
                                                    int user_size, Veltra_DriverMakeCallback make,
                                                    Veltra_DriverCallback destroy,
                                                    Veltra_DriverValueCallback write,
                                                    Veltra_DriverValueCallback read,
                                                    Veltra_DriverCallback load,
                                                    Veltra_DriverCallback save);
/* Unregisters and destroys a driver: 1 when it was registered, else 0. Nodes
 * of its type that still live are let go first (their destroy callback runs
 * now) and answer "not supported" from then on. */
VELTRA_API int Veltra_Free_d(Veltra_Driver driver);
/* Inside a driver callback: the node's user area. */
VELTRA_API void* Veltra_GetObject_h(Veltra_DriverHandle handle);
/* Inside a driver callback: an iterator inside a directory driver's node;
 * null with error 4 for a value-like node, which has no inside. */
VELTRA_API Veltra_Iterator Veltra_AllocIterator_h(Veltra_DriverHandle handle);
/* Inside the load callback: reads exactly count raw bytes of the stream. */
VELTRA_API int Veltra_Read_hsi(Veltra_DriverHandle handle, void* buffer, int count);
/* Inside the save callback: writes count raw bytes to the stream. */
VELTRA_API int Veltra_Write_hsi(Veltra_DriverHandle handle, const void* bytes, int count);

/* Unknown-type handlers: asked, in registration order, for a type that no
 * factory serves; a handler answers not 0 after it registered a driver under
 * the asked name. */
typedef struct Veltra_TypeQueryRec* Veltra_TypeQuery;
typedef int (*Veltra_TypeHandlerCallback)(Veltra_TypeQuery query);
VELTRA_API Veltra_TypeHandler Veltra_AllocUnknownTypeHandler_a2(Veltra_TypeHandlerCallback callback,
                                                                void* argument);
VELTRA_API void Veltra_Free_r(Veltra_TypeHandler handler);
/* Inside a handler: its argument, and the asked type name with its NUL. */
VELTRA_API void* Veltra_TypeHandlerArg(Veltra_TypeQuery query);
VELTRA_API int Veltra_TypeHandler_UnknownName_asi(Veltra_TypeQuery query, char* buffer, int size);

/* ---- Values ------------------------------------------------------------ */

/* Value nodes hold one value: "int" (32 bits, also the 1-bit values), "quad"
 * (64 bits), "float" (double), "string", "type" (a type name), "bin" (bytes)
 * and "intvec" (32-bit integers). Values convert between the scalar forms by
 * fixed rules: numbers become text as "%d", "%Ld" and "%f" print them, texts
 * become numbers as atoi, _atoi64 and atof read them (with '.' as the decimal
 * point whatever locale the process set), doubles become integers by
 * truncation toward zero (out of range: the most negative integer). */

/* Make a value node at the address; an existing name fails with
 * VELTRA_ERR_EXISTS. The 1-bit form stores 1 for any value not 0. */
VELTRA_API int Veltra_Make32Bit_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                     int value);
VELTRA_API int Veltra_Make1Bit_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                    int value);
VELTRA_API int Veltra_Make64Bit_tpsq(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                     int64_t value);
VELTRA_API int Veltra_MakeFloat_tpsf(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                     double value);
VELTRA_API int Veltra_MakeString_tpss(Veltra_Iterator iterator, Veltra_Path path,
                                      const char* text, const char* value);
/* A "type" node holding the handle's type, or when it is null the type named
 * by type_name. */
VELTRA_API int Veltra_MakeTypeString_tpsys(Veltra_Iterator iterator, Veltra_Path path,
                                           const char* text, Veltra_Type type,
                                           const char* type_name);
/* A copy of count elements (zeros when data is null). */
VELTRA_API int Veltra_MakeBin_tpssi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                    const void* data, int count);
VELTRA_API int Veltra_MakeIntVec_tpssi(Veltra_Iterator iterator, Veltra_Path path,
                                       const char* text, const int* data, int count);

/* Reads: 1, or 0 with the last error set. The out argument receives what
 * the read gave (0 when it failed). The size of a text is its length without
 * the terminator, of a vector its element count, of a number its width in
 * bytes. */
VELTRA_API int Veltra_ReadSize_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                    int* size);
VELTRA_API int Veltra_Read32Bit_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                     int* value);
/* 1 for any value not 0. */
VELTRA_API int Veltra_Read1Bit_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                    int* value);
VELTRA_API int Veltra_Read64Bit_tpsq(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                     int64_t* value);
VELTRA_API int Veltra_ReadFloat_tpsf(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                     double* value);
/* The value as text into (buffer, size including the terminator); a buffer
 * too small fails with VELTRA_ERR_BUFFER_TOO_SMALL and is left as it was. */
VELTRA_API int Veltra_ReadString_tpssi(Veltra_Iterator iterator, Veltra_Path path,
                                       const char* text, char* buffer, int size);
/* The bytes of a "bin" into the start of the buffer. */
VELTRA_API int Veltra_ReadBin_tpssi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                    void* buffer, int size);

/* Writes: the node converts the value into its own kind. The 1-bit form is
 * the 32-bit one and stores the value unchanged. */
VELTRA_API int Veltra_Write32Bit_tpsi(Veltra_Iterator iterator, Veltra_Path path,
                                      const char* text, int value);
VELTRA_API int Veltra_Write1Bit_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                     int value);
VELTRA_API int Veltra_Write64Bit_tpsq(Veltra_Iterator iterator, Veltra_Path path,
                                      const char* text, int64_t value);
VELTRA_API int Veltra_WriteFloat_tpsf(Veltra_Iterator iterator, Veltra_Path path,
                                      const char* text, double value);
/* The whole terminated text is stored whatever the length says. */
VELTRA_API int Veltra_WriteString_tpssi(Veltra_Iterator iterator, Veltra_Path path,
                                        const char* text, const char* value, int length);
VELTRA_API int Veltra_WriteBin_tpssi(Veltra_Iterator iterator, Veltra_Path path,
                                     const char* text, const void* data, int count);

/* By-type requests: the value in the form of the given type (the handle's,
 * or when it is null the one named by type_name), through (buffer, size).
 * User node types answer them through their drivers; the scalar kinds take
 * "int" as 4 bytes, "quad" and "float" as 8 and "string" as text. */
VELTRA_API int Veltra_Read_tpsyssi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                   Veltra_Type type, const char* type_name, void* buffer,
                                   int size);
VELTRA_API int Veltra_Write_tpsyssi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                    Veltra_Type type, const char* type_name, const void* data,
                                    int size);

/* Write or make: the write, and when it fails a new node of the kind. 1 when
 * the value was stored, else 0 with the last error of the make. */
VELTRA_API int Veltra_Set32Bit_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                    int value);
VELTRA_API int Veltra_Set1Bit_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                   int value);
VELTRA_API int Veltra_Set64Bit_tpsq(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                    int64_t value);
VELTRA_API int Veltra_SetFloat_tpsf(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                    double value);
VELTRA_API int Veltra_SetCString_tpss(Veltra_Iterator iterator, Veltra_Path path,
                                      const char* text, const char* value);
VELTRA_API int Veltra_SetBin_tpssi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                   const void* data, int count);

/* Vector ranges, counted in elements (bytes of a "bin", integers of an
 * "intvec"). A negative offset counts from the end (-1 is the end itself); a
 * negative count reaches from the offset to the end (-1 is all of it).
 * Ranges outside the value fail with VELTRA_ERR_VECTOR_RANGE. Insert and
 * overwrite store zeros when data is null; overwrite grows the value past its
 * end. Find tries `candidates` starts (negative: as many as fit) `step`
 * elements apart from `offset` and stores the index of the first match, or
 * -1, in *found. */
VELTRA_API int Veltra_CheckoutBin_tpsisi(Veltra_Iterator iterator, Veltra_Path path,
                                         const char* text, int offset, void* buffer, int count);
VELTRA_API int Veltra_InsertBin_tpsisi(Veltra_Iterator iterator, Veltra_Path path,
                                       const char* text, int offset, const void* data, int count);
VELTRA_API int Veltra_OverwriteBin_tpsisi(Veltra_Iterator iterator, Veltra_Path path,
                                          const char* text, int offset, const void* data,
                                          int count);
VELTRA_API int Veltra_RemoveBin_tpsii(Veltra_Iterator iterator, Veltra_Path path,
                                      const char* text, int offset, int count);
VELTRA_API int Veltra_FindBin_tpsiiisii(Veltra_Iterator iterator, Veltra_Path path,
                                        const char* text, int offset, int candidates, int step,
                                        const void* pattern, int length, int* found);
VELTRA_API int Veltra_CheckoutInt_tpsisi(Veltra_Iterator iterator, Veltra_Path path,
                                         const char* text, int offset, int* buffer, int count);
VELTRA_API int Veltra_InsertInt_tpsisi(Veltra_Iterator iterator, Veltra_Path path,
                                       const char* text, int offset, const int* data, int count);
VELTRA_API int Veltra_OverwriteInt_tpsisi(Veltra_Iterator iterator, Veltra_Path path,
                                          const char* text, int offset, const int* data,
                                          int count);
VELTRA_API int Veltra_RemoveInt_tpsii(Veltra_Iterator iterator, Veltra_Path path,
                                      const char* text, int offset, int count);
VELTRA_API int Veltra_FindInt_tpsiiisii(Veltra_Iterator iterator, Veltra_Path path,
                                        const char* text, int offset, int candidates, int step,
                                        const int* pattern, int length, int* found);
/* Resizes a "bin" or an "intvec" (one function under both names) to at most
 * 4194304 elements; new elements are 0. */
VELTRA_API int Veltra_ResizeBin_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                     int size);
VELTRA_API int Veltra_ResizeInt_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                     int size);

/* An iterator over the children of several containers in turn: begin and
 * next walk the first member's children, then the second's, and so on; find
 * takes the first member that has the name. */
VELTRA_API Veltra_Iterator Veltra_AllocAmbivalentIterator(void);
/* Adds the container at the address (a container child is entered) as the
 * last member; only while no member is current (before begin, or after the
 * iteration ran out). */
VELTRA_API int Veltra_AddAmbivalentIterator_ttps(Veltra_Iterator ambivalent,
                                                 Veltra_Iterator iterator, Veltra_Path path,
                                                 const char* text);
/* ---- Links, bases, copy, move and swap --------------------------------- */

/* Makes a "link" at the address to the target given by a path object and a
 * text (the text's parts follow the path's). */
VELTRA_API int Veltra_MakeLink_tpsps(Veltra_Iterator iterator, Veltra_Path path,
                                     const char* text, Veltra_Path target_path,
                                     const char* target_text);
/* Makes a "link" at the address to the target address: the target iterator's
 * place as an absolute path (absolute not 0) or relative to the link's
 * container, followed by the target path object and text. */
VELTRA_API int Veltra_MakeLink_tpstpsi(Veltra_Iterator iterator, Veltra_Path path,
                                       const char* text, Veltra_Iterator target,
                                       Veltra_Path target_path, const char* target_text,
                                       int absolute);
/* Gives the existing link at the address a new target, built the same way. */
VELTRA_API int Veltra_WriteLink_tpstpsi(Veltra_Iterator iterator, Veltra_Path path,
                                        const char* text, Veltra_Iterator target,
                                        Veltra_Path target_path, const char* target_text,
                                        int absolute);
/* The link's stored path as text; 0 with an empty buffer on failure. */
VELTRA_API int Veltra_ReadLink_tpssi(Veltra_Iterator iterator, Veltra_Path path,
                                     const char* text, char* buffer, int size);

/* Copies one node from the source address to the destination address (the
 * destination path's last part names the copy; without one the source's
 * name is kept). keep has no effect; overwrite replaces an existing node;
 * recursive copies sub-containers too. */
VELTRA_API int Veltra_Copy_tpstpsiii(Veltra_Iterator iterator, Veltra_Path path,
                                     const char* text, Veltra_Iterator iterator2,
                                     Veltra_Path path2, const char* text2, int keep,
                                     int overwrite, int recursive);
/* The same for count nodes: the source child at index (mode 1, or counted
 * from the last with mode -1) and the place among the destination's siblings
 * (index, mode). A count below 1 does nothing. */
VELTRA_API int Veltra_Copy_tpsiitpsiiiiii(Veltra_Iterator iterator, Veltra_Path path,
                                          const char* text, int index, int mode,
                                          Veltra_Iterator iterator2, Veltra_Path path2,
                                          const char* text2, int index2, int mode2, int count,
                                          int keep, int overwrite, int recursive);
/* Moves one node; overwrite replaces an existing node of the destination
 * name. */
VELTRA_API int Veltra_Move_tpstpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                   Veltra_Iterator iterator2, Veltra_Path path2,
                                   const char* text2, int overwrite);
/* Moves count nodes, with source and destination index and mode as for
 * copying. */
VELTRA_API int Veltra_Move_tpsiitpsiiii(Veltra_Iterator iterator, Veltra_Path path,
                                        const char* text, int index, int mode,
                                        Veltra_Iterator iterator2, Veltra_Path path2,
                                        const char* text2, int index2, int mode2, int count,
                                        int overwrite);
/* Exchanges two nodes: each takes the other's name and place. */
VELTRA_API int Veltra_Swap_tpstps(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                  Veltra_Iterator iterator2, Veltra_Path path2,
                                  const char* text2);

/* A new independent tree with a "dir" of its own, not reachable from the
 * root; null (last error 0) when memory is short. */
VELTRA_API Veltra_Base Veltra_AllocBase(void);
/* Destroys the base and its whole tree; null is ignored. */
VELTRA_API void Veltra_Free_b(Veltra_Base base);
/* A new iterator on the base's directory; absolute paths resolved from it
 * stay inside the base's tree. */
VELTRA_API Veltra_Iterator Veltra_AllocIterator_b(Veltra_Base base);

/* ---- Notifications, notify pools and commands -------------------------- */

/* A notification's callback; it is called with the notification itself and
 * asks it what happened through the accessors below. Its answer counts only
 * for a monocast notification: not 0 keeps the event from climbing further. */
typedef int (*Veltra_NotifyCallback)(Veltra_Notify notify);

/* A free-standing notification; it only receives what is sent to it. */
VELTRA_API Veltra_Notify Veltra_AllocNotify_aa(Veltra_NotifyCallback callback, void* argument);
/* A notification on the addressed child (set events of writes to it). */
VELTRA_API Veltra_Notify Veltra_AllocObjNotify_tps(Veltra_Iterator iterator, Veltra_Path path,
                                                   const char* text,
                                                   Veltra_NotifyCallback callback,
                                                   void* argument);
/* A notification on the addressed container's own list (new, remove, and the
 * events that climb up from its children). */
VELTRA_API Veltra_Notify Veltra_AllocDirNotify_tps(Veltra_Iterator iterator, Veltra_Path path,
                                                   const char* text,
                                                   Veltra_NotifyCallback callback,
                                                   void* argument);
/* Drops the caller's reference; a notification still held inside its own
 * callback or by a pending command is blocked and goes when that ends. */
VELTRA_API void Veltra_Free_n(Veltra_Notify notify);
/* Connects to a pool (null: the global pool): its events then wait in a
 * queue of the pool. Fails with VELTRA_ERR_CONNECTED_ELSEWHERE when it is
 * connected to another pool. */
VELTRA_API int Veltra_Connect_mn(Veltra_NotifyPool pool, Veltra_Notify notify);
VELTRA_API int Veltra_Disconnect_n(Veltra_Notify notify);
VELTRA_API Veltra_NotifyPool Veltra_GetConnect_n(Veltra_Notify notify);
/* As Veltra_GetConnect_n, leaving the last error. */
VELTRA_API Veltra_NotifyPool Veltra_NotifyConnect_n(Veltra_Notify notify);
/* 1 when a queue of its pool holds an event for it. */
VELTRA_API int Veltra_IsQueue_n(Veltra_Notify notify);
/* Removes its queued events. */
VELTRA_API int Veltra_CleanQueue_n(Veltra_Notify notify);
/* Delivers an event without flags and without a command to it. */
VELTRA_API int Veltra_Touch_n(Veltra_Notify notify);
/* Veltra_Enable_n raises the counter that blocks the notification,
 * Veltra_Disable_n lowers it; events pass only while it is 0. */
VELTRA_API void Veltra_Enable_n(Veltra_Notify notify);
VELTRA_API void Veltra_Disable_n(Veltra_Notify notify);
/* The queue of its pool: 1, 0 or -1 (the low 8 bits, signed: 255 is -1). */
VELTRA_API int Veltra_SetPriority_ni(Veltra_Notify notify, int priority);
/* How a new event treats a pending one of the same notification (and
 * command): 0 replaces it in place, 1 replaces it and takes the new due
 * time, 2 keeps the oldest and the newest, 3 queues every event (the
 * default), 4 drops the new one. */
VELTRA_API int Veltra_SetQueueType_ni(Veltra_Notify notify, int type);
/* Seconds between queuing and falling due. */
VELTRA_API int Veltra_SetDelay_nf(Veltra_Notify notify, double seconds);
/* Place in its list: higher orders run first, equal ones in joining order. */
VELTRA_API int Veltra_SetOrder_ni(Veltra_Notify notify, int order);
/* flag not 0: monocast (the callback's answer counts). */
VELTRA_API int Veltra_Monocast_ni(Veltra_Notify notify, int flag);
VELTRA_API void* Veltra_NotifyArg(Veltra_Notify notify);
/* Inside the callback: the event being delivered. */
VELTRA_API int Veltra_IsSetNotify(Veltra_Notify notify);
VELTRA_API int Veltra_IsNewNotify(Veltra_Notify notify);
VELTRA_API int Veltra_IsRemNotify(Veltra_Notify notify);
/* The command number of the event, -1 for events without a command. */
VELTRA_API int Veltra_NotifyCmdID_n(Veltra_Notify notify);
/* An iterator on the event's place; null for queued events, touches and
 * commands. */
VELTRA_API Veltra_Iterator Veltra_AllocNotifyIterator(Veltra_Notify notify);

/* Notify pools. A null pool is the global pool, made on first use. */
VELTRA_API Veltra_NotifyPool Veltra_AllocNotifyPool(void);
VELTRA_API void Veltra_Free_m(Veltra_NotifyPool pool);
VELTRA_API Veltra_NotifyPool Veltra_GlobalNotifyPool(void);
/* Runs due events of queue 1 (up to 50), 0 or -1 (one each); 1 when the
 * queue still holds events afterwards. */
VELTRA_API int Veltra_ProcessQueue_mi(Veltra_NotifyPool pool, int queue);
VELTRA_API int Veltra_IsEmpty_m(Veltra_NotifyPool pool);
VELTRA_API int Veltra_IsEmpty_mi(Veltra_NotifyPool pool, int queue);
/* Smallest wait in seconds until a queue's first event falls due; -1 when
 * there is nothing to wait for. */
VELTRA_API double Veltra_GetDelay_m(Veltra_NotifyPool pool);
VELTRA_API double Veltra_GetDelay_mi(Veltra_NotifyPool pool, int queue);
VELTRA_API int Veltra_IsQueueCmd_mi(Veltra_NotifyPool pool, int command);
VELTRA_API int Veltra_IsQueueCmd_mii(Veltra_NotifyPool pool, int command, int queue);
/* Removes queued events of that command (-1: node events and touches). */
VELTRA_API int Veltra_CleanQueueCmd_mi(Veltra_NotifyPool pool, int command);
VELTRA_API int Veltra_CleanQueueCmd_mii(Veltra_NotifyPool pool, int command, int queue);

/* Commands. */
VELTRA_API Veltra_Selector Veltra_ObtainSelector_m(Veltra_NotifyPool pool);
VELTRA_API Veltra_Notify Veltra_AllocCmdNotify_maa(Veltra_NotifyPool pool,
                                                   Veltra_NotifyCallback callback,
                                                   void* argument);
VELTRA_API int Veltra_BeginDefCmd_m(Veltra_NotifyPool pool);
VELTRA_API int Veltra_ResetDefCmd_m(Veltra_NotifyPool pool);
VELTRA_API int Veltra_DefMulticastCmd_mi(Veltra_NotifyPool pool, int flag);
VELTRA_API int Veltra_DefCmdAsMulticast_mii(Veltra_NotifyPool pool, int command, int flag);
/* The argument tree of the command being defined; null without one. */
VELTRA_API Veltra_Iterator Veltra_AllocCmdIterator_m(Veltra_NotifyPool pool);
VELTRA_API int Veltra_Send_mi(Veltra_NotifyPool pool, int command);
VELTRA_API int Veltra_Send_ms(Veltra_NotifyPool pool, const char* command);
VELTRA_API int Veltra_Send_mni(Veltra_NotifyPool pool, Veltra_Notify target, int command);
VELTRA_API int Veltra_Send_mns(Veltra_NotifyPool pool, Veltra_Notify target,
                               const char* command);
/* Sends and runs queue 0 until the reply arrives: 1 when it did. */
VELTRA_API int Veltra_SyncSend_mi(Veltra_NotifyPool pool, int command);
/* The same, keeping the result for Veltra_AllocCmdResultIterator_m. */
VELTRA_API int Veltra_ResultViaSend_mi(Veltra_NotifyPool pool, int command);
VELTRA_API Veltra_Iterator Veltra_AllocCmdResultIterator_m(Veltra_NotifyPool pool);
VELTRA_API int Veltra_ReleaseResult_m(Veltra_NotifyPool pool);
/* Inside a command notification's callback. */
VELTRA_API Veltra_Iterator Veltra_AllocCmdIterator_n(Veltra_Notify notify);
VELTRA_API Veltra_Iterator Veltra_AllocCmdResultIterator_n(Veltra_Notify notify);
VELTRA_API int Veltra_Reply_n(Veltra_Notify notify);
VELTRA_API int Veltra_BeginDefResult_n(Veltra_Notify notify);
/* Enables (flag not 0) or blocks a command for the notification; once the
 * set holds an entry, only enabled commands pass. */
VELTRA_API int Veltra_EnableCmd_nii(Veltra_Notify notify, int command, int flag);

#endif /* VELTRA_VELTRA_H_ */
