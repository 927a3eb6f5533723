/* The project library's C interface (Mirelanta40Projectexp.dll).
 *
 * The library gives the data tree the node type "object.rz-project": a
 * directory whose driver keeps a small object per node, and whose children
 * form the project tree. Project handles reach one project node; every handle
 * of a node works through the newest handle's iterator and is valid while
 * the node lives.
 *
 * Only the handle functions touch the library's last error (0 success, 1 the
 * generation number could not be written); making nodes and handles reports
 * through the result alone. The tree builders report a failed step by
 * throwing Project_Error_Enum to their C++ caller.
 *
 * The library also exports the library protocol (library_protocol.h) and its
 * version text as the data symbol gb_VersionString, which begins
 * "$VER: project 1.3.289"; it is not declared here because the data tree
 * exports a symbol of the same name (read it with GetProcAddress).
 */
#ifndef PROJECT_PROJECT_H_
#define PROJECT_PROJECT_H_

#include <stdint.h>

#include "veltra/veltra.h"

#ifdef __cplusplus
#define PROJECT_API extern "C"
#else
#define PROJECT_API extern
#endif

typedef struct Project_HandleRec* Project_Handle;

#ifdef __cplusplus
/* Thrown by Project_Create_h and Project_CorrectOldDatas_h. */
enum Project_Error_Enum { Project_Error_Step = 1 };
#endif

/* 1: the major version (1); 2: the build (289); else 0. */
PROJECT_API int Project_Info_i(int what);
/* The generation number of the projects this library builds (2). */
PROJECT_API int Project_GenVersion(void);
PROJECT_API uint32_t Project_LastError(void);
/* Does nothing. */
PROJECT_API void Project_Debug(void);

/* Makes a project node at the address: 1, or 0 (also when a node stands
 * there already). */
PROJECT_API int Project_Make_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text);
/* Makes a project node at the target from the source node, or takes the
 * project node already there: not 0 on success. 0 and nothing changed when
 * the source does not exist. Otherwise a target that cannot become the
 * project (a node of another type, or a project that cannot take the
 * source) is removed with its children, and the answer is 0; only the
 * iterator's own node (target "." or no address) stays, as the data tree
 * removes no node an iterator stands on. */
PROJECT_API int Project_MakeFrom_tpstps(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                        Veltra_Iterator source, Veltra_Path source_path,
                                        const char* source_text);
/* The same function under a second name; the third address is not used. */
PROJECT_API int Project_MakeFrom_tpstpstps(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                           Veltra_Iterator source, Veltra_Path source_path,
                                           const char* source_text, Veltra_Iterator third,
                                           Veltra_Path third_path, const char* third_text);

/* A handle on the project node at the address, or null. */
PROJECT_API Project_Handle Project_AllocHandle_tps(Veltra_Iterator iterator, Veltra_Path path,
                                                   const char* text);
/* Frees the handle (null is ignored); last error 0. */
PROJECT_API void Project_Free_h(Project_Handle handle);
/* The project's "genversion", 0 when missing; last error 0. */
PROJECT_API int Project_ReadGenVersion_h(Project_Handle handle);
/* Sets "genversion" (made when missing): 1 and last error 0, or 0 and last
 * error 1. */
PROJECT_API int Project_WriteGenVersion_hi(Project_Handle handle, int value);
/* Builds the tree of a new project (last error 0): 1, or throws; 0 only when
 * a fault inside was handed to the crash reporter. */
PROJECT_API int Project_Create_h(Project_Handle handle);
/* Adds what an older project lacks (last error 0): 1, or throws, as above. */
PROJECT_API int Project_CorrectOldDatas_h(Project_Handle handle);
/* New iterators on the project's "timeline" and "settings" (last error 0);
 * null when the child is missing. */
PROJECT_API Veltra_Iterator Project_AllocTimelineIterator_h(Project_Handle handle);
PROJECT_API Veltra_Iterator Project_AllocSettingsIterator_h(Project_Handle handle);

#endif /* PROJECT_PROJECT_H_ */
