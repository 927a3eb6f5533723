// Files and directories: the library's attribute word, size and time queries,
// copy, delete (a whole tree if asked), make and remove one directory, and the
// directory walk that listings, the scanner and the tree delete share.
//
// Paths are narrow texts in the system code page. Failures answer false, -1 or
// null and leave the DOS-style error of doserror.h.
#ifndef BASE_FILES_H
#define BASE_FILES_H

#include <cstddef>
#include <cstdint>
#include <memory>

struct T_Version;

// The attribute word (the library's own, not the Win32 flags).
enum : uint32_t {
  IDL_ATTR_DIRECTORY = 0x001,
  IDL_ATTR_ARCHIVE = 0x002,
  IDL_ATTR_COMPRESSED = 0x004,
  IDL_ATTR_WRITABLE = 0x010,  // the inverse of the Win32 read-only flag
  IDL_ATTR_HIDDEN = 0x020,
  IDL_ATTR_OFFLINE = 0x040,
  IDL_ATTR_SYSTEM = 0x080,
  IDL_ATTR_TEMPORARY = 0x100,
  IDL_ATTR_ENCRYPTED = 0x200,
};

// Flags of IDL_CopyFile.
enum : uint32_t {
  IDL_COPY_MAKE_WRITABLE = 1,  // a target that cannot be opened is made writable and visible, then retried
  IDL_COPY_KEEP_TIME = 2,      // the target keeps its own last-write time
  IDL_COPY_APPEND = 4,         // the source is appended to the target
  // The target must not be there yet: one that is fails the copy with error
  // 80 (file exists) and stays as it is; a target this copy made and could
  // not fill is removed again.
  IDL_COPY_NEW_ONLY = 8,
};

// One entry of a directory (or, in the listings, of a registry key).
struct T_EntryInfo {
  uint16_t size;    // set by the caller to sizeof(T_EntryInfo); nothing checks it
  char name[256];   // the entry's name without its path, always terminated
  int32_t kind;     // 1 directory, 0 file (the listings use other values too)
  int64_t time;     // last-write time, local, 100-nanosecond units since 1970
  uint64_t length;  // size in bytes
};

// The attribute word of a path; -1 with the error set when it cannot be read.
int32_t IDL_GetAttributes(const char* path);
// Writes (current AND NOT mask) OR (mask AND values). Directory, compressed,
// offline and encrypted cannot be changed.
bool IDL_SetAttributes(const char* path, uint32_t mask, uint32_t values);
// The size of a disk file. False with *size 0 when it has none.
bool IDL_FileSize(const char* path, uint64_t* size);
// The last-write time in local seconds since 1970, rounded to the nearest
// second; the path may hold wildcards (the first match counts).
bool IDL_FileTime(const char* path, int64_t* seconds);
// IDL_FileSize and IDL_FileTime of one path from one look at it (no
// wildcards); a folder's size is 0, and *is_directory (when given) says
// whether the path is one.
bool IDL_FileSizeAndTime(const char* path, uint64_t* size, int64_t* seconds, bool* is_directory = nullptr);
// Sets the last-write time (local seconds since 1970) only.
bool IDL_SetFileTime(const char* path, int64_t seconds);

// Copies the source into the target and answers the number of bytes copied,
// or -1 with the error set. Copying a file onto itself (under any spelling of
// its path) leaves it intact and answers 0.
//
// The target is never seen under its name before it is whole: the copy is
// written under the target's temporary name (IDL_WholeFileTempPath), gets
// its time, goes to the disk and is moved over the target in one step. A
// copy that fails leaves the target as it was; one whose process is killed
// leaves at most the temporary file. Only IDL_COPY_APPEND adds to the
// target where it stands.
int64_t IDL_CopyFile(const char* source, const char* target, uint32_t flags);

// The temporary name beside `target` under which a whole-file write puts
// the file's bytes first: an 8.3 name of its own that follows the target's
// name, so that whoever knows the target can remove what a killed write
// left. False when it does not fit the buffer.
bool IDL_WholeFileTempPath(const char* target, char* buffer, size_t size);
// Writes `bytes` as the target's whole content, placed whole as
// IDL_CopyFile places a copy. False with the error set; the target is then
// as it was.
bool IDL_WriteWholeFile(const char* target, const void* bytes, size_t size);
// Moves a written, closed file (`temp`, in the target's folder) over the
// target in one step, through to the disk; a target in use or read-only
// fails as a write in place would. False with the error set, and `temp`
// removed.
bool IDL_PlaceWholeFile(const char* temp, const char* target);

// What a copy learns of its source on the way.
struct T_CopiedSource {
  bool has_version;   // the source has a "$VER:" version
  T_Version* version;  // filled as IDL_ReadVersionText fills it
  char* text;          // the version's text, `size` bytes (at least 2)
  size_t size;
  int64_t time;        // the last-write time as IDL_FileTime gives it
};

// IDL_CopyFile that also reads the source's version and its text as
// IDL_ReadVersionText does, from the copy's own reading of the source (each
// byte is read once), and its time from the open source.
int64_t IDL_CopyFileReadingVersion(const char* source, const char* target, uint32_t flags, T_CopiedSource* facts);

// Deletes a file, or works on a directory tree: deletes the files whose names
// match `file_patterns` (null or empty: all) when `delete_files` is set,
// descends when `recurse` is set, and removes the directories whose names
// match `dir_patterns` once they are empty when `remove_dirs` is set; a
// directory that still holds something stays. Junctions and directory links
// are never entered; with `remove_dirs` the link itself is removed. Read-only
// paths are never deleted. 0 when done or when the path does not exist (error
// 2); -1 on failure. `reserved` is not used.
int IDL_Delete(const char* path, int remove_dirs, int delete_files, int recurse,
               const char* dir_patterns, const char* file_patterns,
               void* reserved);
// IDL_Delete of everything below and including the path.
int IDL_DeleteAll(const char* path);

// 1 created, 0 already there, -1 failed; the error is set in the last two.
int IDL_MakeDir(const char* path);
// 0 removed, -1 with the error set.
int IDL_RemoveDir(const char* path);

// A walk over the entries of one directory, "." and ".." left out.
struct DirWalk;
// Null with the error set when the directory cannot be read or its path is
// longer than 2043 characters.
DirWalk* DirWalkOpen(const char* path);
// True and the next entry; false with the error set when none is left (after a
// complete walk the error reads 201).
bool DirWalkNext(DirWalk* walk, T_EntryInfo* entry);
// Ends the search and frees the walk; null is ignored.
void DirWalkClose(DirWalk* walk);

struct DirWalkCloser {
  void operator()(DirWalk* walk) const { DirWalkClose(walk); }
};
using DirWalkPtr = std::unique_ptr<DirWalk, DirWalkCloser>;

#endif  // BASE_FILES_H
