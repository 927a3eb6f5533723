// Path texts: joining, splitting and cleaning narrow paths in the system code
// page. "\\" is the separator the library writes; "/" is accepted wherever a
// path is taken apart; ":" ends a drive name.
#ifndef BASE_PATHS_H
#define BASE_PATHS_H

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

// Appends a name to the path in `path` (a buffer of `size` characters with the
// terminator), putting "\\" between them when the path does not already end in
// a separator. A name that holds ":" replaces the path. False, with the buffer
// unchanged, when the result does not fit or the size is 0.
bool IDL_AddPart(char* path, const char* name, size_t size);

// The folder and the name with one "\\" between them: none is added when the
// folder already ends in "\\", "/" or ":" (a drive-relative folder stays
// one), and an empty part adds nothing, so no separator is ever doubled or
// left dangling.
std::string JoinPath(std::string_view folder, std::string_view name);

// Where the directory part of the path ends: the last separator, or just
// behind the last ":", whichever comes later; the start when there is none.
// Writing a terminator there cuts the name off.
char* IDL_PathPart(char* path);
const char* IDL_PathPart(const char* path);

// The name part: just behind the last separator or ":"; the start when there
// is none.
char* IDL_FilePart(char* path);
const char* IDL_FilePart(const char* path);

// Copies `count` components of the path, beginning with component `first`,
// into the buffer and answers how many were copied (0 on failure, the buffer
// then empty). With a null buffer it answers the number of components. A
// direction of -1 counts `first` from the end; a negative count is taken
// relative to the components left. A drive ends as "C:\" when it is the last
// component copied.
int IDL_PathComponents(const char* path, int first, int count, char* buffer,
                       size_t size, int direction);

// Drops empty and "." components and resolves ".." against the components
// before it. Writes into the buffer, or into one static buffer of 2048
// characters when the buffer is null (overwritten by the next call). Null for
// a null path or when a component does not fit; the target then keeps what
// was added before.
char* IDL_CleanPath(const char* path, char* buffer, size_t size);

// True when the text holds "*", "?", "[", "]" or ";".
bool IDL_HasWildcards(const char* text);

// The module whose folder IDL_ModuleDir reports. A program (or library) sets
// it once at start-up; until then the executable is used.
void IDL_SetModuleHandle(HMODULE module);
// The folder of that module, without a trailing separator. False and an empty
// buffer when the name cannot be read or does not fit.
bool IDL_ModuleDir(char* buffer, size_t size);

// The Windows folder, in the buffer or (buffer null) one static buffer of 2048
// characters. Null when the call fails (error set) or the folder does not fit.
char* IDL_WindowsDir(char* buffer, size_t size);

#endif  // BASE_PATHS_H
