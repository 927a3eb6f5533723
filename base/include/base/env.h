// Process-level services: the command line and the program's name, the
// current, temporary and drive-root folders, existence tests and folder
// creation for whole paths, separator normalisation, file-type icons and
// one-time COM initialisation.
//
// The static result buffers and the COM flag are not guarded: meant for one
// thread at a time. Failing folder operations leave the DOS-style error of
// doserror.h.
#ifndef BASE_ENV_H
#define BASE_ENV_H

#include <cstddef>

// The whole command line, at most size - 1 characters, terminated.
void IDL_CommandLine(char* buffer, size_t size);
// The program part (without quotes) and the rest (without leading blanks) of
// the command line; either buffer may be null.
void IDL_SplitCommandLine(char* program, size_t program_size, char* rest,
                          size_t rest_size);
// The program part of the command line; returns the buffer.
char* IDL_ProgramName(char* buffer, size_t size);

bool IDL_CurrentDir(char* buffer, size_t size);
bool IDL_SetCurrentDir(const char* path);
// The temporary folder (with its trailing separator) in the buffer, or in one
// static buffer of 2048 characters when the buffer is null. Null with the
// error set when it cannot be read or does not fit.
char* IDL_TempDir(char* buffer, size_t size);
// Writes "X:\" for the drive of the path (of the current folder when the path
// is empty) into `root` (at least 4 characters) and returns it; null when no
// drive can be found.
char* IDL_DriveRoot(const char* path, char* root);

// True when the path names an existing file or folder. Sets no error.
bool IDL_FileExists(const char* path);
// Creates the folder and every missing parent: 1 created, 0 already there,
// -1 failed (the result of the last creation).
int IDL_MakeDirPath(const char* path);
// Turns "/" into "\\", collapses runs of separators, writes "/c/x" as "c:\x",
// keeps a leading "\\\\" and puts "\\" behind a bare "X:". Writes into the
// buffer, or into one static buffer of 2048 characters when the buffer is
// null. Null when the result is longer than 2045 characters or not shorter
// than the size. Sets no error.
char* IDL_CanonicalPath(const char* path, char* buffer, size_t size);

// The icon of a file type (an extension such as ".txt", or a path): its file
// (at most size - 1 characters) and index. True when one was found.
bool IDL_FileIcon(const char* extension_or_path, char* buffer, size_t size,
                  int* icon_index);
// Only for ".html": "url.dll" of the system folder, index 0, when it exists.
bool IDL_HtmlIconFile(const char* extension, char* buffer, size_t size,
                      int* icon_index);
// The shell's icon location of a path, or of a bare extension (".xyz").
bool IDL_ShellIconLocation(const char* path, char* buffer, size_t size,
                           int* icon_index);

// CoInitialize(null) on the first call of the process; COM is never
// uninitialised by the library.
void IDL_CoInitializeOnce();

#endif  // BASE_ENV_H
