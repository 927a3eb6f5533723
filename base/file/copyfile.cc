#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <optional>

#include "base/doserror.h"
#include "base/files.h"
#include "base/mempool.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/version.h"
#include "dirwalk_internal.h"

namespace {

// Large reads and writes, through a kept block: a fresh one for each file
// would cost a copy of many small files its pages' faults every time.
constexpr size_t kCopyBlock = 262144;

// Keeps a failure's Win32 code so that it can be set again once the files
// are closed (closing may disturb the last error).
class CopyError {
 public:
  // From the last Win32 error; a failure for which the system reports none
  // still leaves a code.
  void FromLastError() { Set(GetLastError()); }
  void Set(DWORD code) {
    code_ = code != NO_ERROR ? code : ERROR_GEN_FAILURE;
    IDL_SetIoErr(code_);
  }
  bool failed() const { return code_ != NO_ERROR; }
  void Report() const {
    if (failed()) IDL_SetIoErr(code_);
  }

 private:
  DWORD code_ = NO_ERROR;
};

// Writes a whole block; false with the error kept. A write that the system
// cuts short without failing leaves the last error as some earlier call set
// it (an open over an existing file leaves ERROR_ALREADY_EXISTS, which reads
// as a file in use). For a disk file that means the device took no more,
// the run time's own reading of a short write (ENOSPC): Wine gives a full
// disk's last bytes so.
bool WriteBlock(const void* block, size_t size, FILE* target, CopyError* error) {
  SetLastError(NO_ERROR);
  if (fwrite(block, 1, size, target) == size) return true;
  const DWORD code = GetLastError();
  error->Set(code != NO_ERROR ? code : ERROR_DISK_FULL);
  return false;
}

bool IdentityOf(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  return file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, info);
}

// True when the target names the file the source stream has open, by
// whatever spelling (another case, "..", a short name, a hard link).
bool IsSameFile(FILE* source, const char* target) {
  // A target that is not there yet (the usual case) needs no handle.
  if (GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES) return false;
  BY_HANDLE_FILE_INFORMATION source_info;
  const HANDLE source_handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(source)));
  if (!IdentityOf(source_handle, &source_info)) return false;
  T_FileHandle other(CreateFileA(target, 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                 nullptr));
  BY_HANDLE_FILE_INFORMATION target_info;
  if (!IdentityOf(other.get(), &target_info)) return false;
  return source_info.dwVolumeSerialNumber == target_info.dwVolumeSerialNumber &&
         source_info.nFileIndexHigh == target_info.nFileIndexHigh &&
         source_info.nFileIndexLow == target_info.nFileIndexLow;
}

// Copies the whole stream; the byte count or -1 with the error kept.
int64_t CopyStream(FILE* source, FILE* target, const T_KeptBlock& buffer, CopyError* error) {
  if (!buffer.get()) {
    error->Set(ERROR_NOT_ENOUGH_MEMORY);
    return -1;
  }
  int64_t total = 0;
  for (;;) {
    const size_t got = fread(buffer.get(), 1, kCopyBlock, source);
    if (got < kCopyBlock && ferror(source)) {
      error->FromLastError();
      return -1;
    }
    if (got > 0 && !WriteBlock(buffer.get(), got, target, error)) return -1;
    total += static_cast<int64_t>(got);
    if (got < kCopyBlock) return total;
  }
}

// The bytes a version scan takes, read from the source for the copy and
// written on to the target as they come: the scan and the copy share one
// reading of the source.
class CopyingBytes final : public T_VersionBytes {
 public:
  CopyingBytes(FILE* source, FILE* target, CopyError* error) : source_(source), target_(target), error_(error) {}

  size_t Read(void* into, size_t wanted) override {
    if (error_->failed()) return 0;
    const size_t got = fread(into, 1, wanted, source_);
    if (got < wanted && ferror(source_)) {
      error_->FromLastError();
      return 0;
    }
    if (got > 0 && !WriteBlock(into, got, target_, error_)) return 0;
    copied_ += got;
    at_end_ = got < wanted;
    return got;
  }

  // What the scan passes over is copied all the same.
  bool PassTo(uint64_t position) override {
    while (position > copied_ && !error_->failed()) {
      if (!Block().get()) {
        error_->Set(ERROR_NOT_ENOUGH_MEMORY);
        break;
      }
      const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kCopyBlock, position - copied_));
      if (Read(Block().get(), wanted) < wanted) break;
    }
    return !error_->failed();
  }

  // The block for what the scan passes over, and then for the rest.
  const T_KeptBlock& Block() {
    if (!pass_block_) pass_block_.emplace(kCopyBlock);
    return *pass_block_;
  }

  int64_t copied() const { return static_cast<int64_t>(copied_); }
  // The source's end was met: nothing is left behind what was copied.
  bool at_end() const { return at_end_; }

 private:
  FILE* source_;
  FILE* target_;
  CopyError* error_;
  uint64_t copied_ = 0;
  bool at_end_ = false;
  std::optional<T_KeptBlock> pass_block_;
};

// Copies the whole source, reading its version on the way when one is
// wanted; the byte count or -1 with the error kept.
int64_t CopyContent(FILE* source, FILE* target, T_CopiedSource* wanted, CopyError* error) {
  if (wanted == nullptr) return CopyStream(source, target, T_KeptBlock(kCopyBlock), error);
  CopyingBytes bytes(source, target, error);
  wanted->has_version = IDL_ScanVersionText(bytes, wanted->version, wanted->text, wanted->size);
  if (error->failed()) return -1;
  if (bytes.at_end()) return bytes.copied();
  // The rest behind the marker the scan took.
  const int64_t rest = CopyStream(source, target, bytes.Block(), error);
  return rest < 0 ? -1 : bytes.copied() + rest;
}

// The temporary file beside the target, made anew (a stale one of a killed
// run is written over), as a stream.
FILE* OpenTempFile(const char* temp) {
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 2 && file == INVALID_HANDLE_VALUE; ++attempt) {
    // whole-file: the temporary name, placed by PlaceTemp
    file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A stale one that cannot be written over is made writable once.
    if (file == INVALID_HANDLE_VALUE && (attempt > 0 || GetLastError() != ERROR_ACCESS_DENIED ||
                                         !SetFileAttributesA(temp, FILE_ATTRIBUTE_NORMAL)))
      break;
  }
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_WRONLY);
  if (descriptor == -1) {
    CloseHandle(file);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  FILE* stream = _fdopen(descriptor, "wb");
  if (stream == nullptr) {
    _close(descriptor);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return stream;
}

HANDLE HandleOf(FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

// Whether a write may replace the target, asked before anything is written:
// the same answers a write in place met (a read-only target is access
// denied, one a program holds is in use), which the move itself does not
// always give (the system refuses to move over a file in use as access
// denied). A target that is not there takes any write.
bool TargetTakesWrite(const char* target, uint32_t flags, CopyError* error) {
  for (int attempt = 0;; ++attempt) {
    if (GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES) return true;
    // whole-file: a probe: opens the target and writes nothing
    const T_FileHandle probe(CreateFileA(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (probe.valid()) return true;
    const DWORD code = GetLastError();
    // A folder is never replaced; nor is what cannot be asked.
    if (code == ERROR_FILE_NOT_FOUND) return true;
    if (attempt == 0 && (flags & IDL_COPY_MAKE_WRITABLE) && code == ERROR_ACCESS_DENIED) {
      IDL_SetAttributes(target, IDL_ATTR_WRITABLE | IDL_ATTR_HIDDEN, IDL_ATTR_WRITABLE);
      continue;
    }
    error->Set(code);
    return false;
  }
}

// Moves the written temporary file over the target in one step, through to
// the disk; the temporary file goes on failure.
bool PlaceTemp(const char* temp, const char* target, bool new_only, CopyError* error) {
  const DWORD how = MOVEFILE_WRITE_THROUGH | (new_only ? 0 : MOVEFILE_REPLACE_EXISTING);
  if (MoveFileExA(temp, target, how)) return true;
  const DWORD code = GetLastError();
  error->Set(new_only && code == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : code);
  DeleteFileA(temp);
  error->Report();
  return false;
}

// Appending adds to the target where it stands: its readers (the protocol's)
// take a cut last line.
int64_t AppendFile(FILE* source, const char* target_path, CopyError* error) {
  // whole-file: appending adds where the target stands (a log)
  T_Stream target(fopen(target_path, "ab"));
  if (!target.get()) {
    error->FromLastError();
    return -1;
  }
  setvbuf(source, nullptr, _IONBF, 0);
  setvbuf(target.get(), nullptr, _IONBF, 0);
  int64_t result = CopyContent(source, target.get(), nullptr, error);
  if (!target.Close() && result >= 0) {
    error->FromLastError();
    result = -1;
  }
  return result;
}

// The copy is written under the target's temporary name, gets its time,
// goes to the disk and is then moved over the target in one step: the
// target is the old file or the new one, whole, whenever the copy stops
// (a failure, the process killed, the machine's power gone).
int64_t CopyFileWith(const char* source_path, const char* target_path, uint32_t flags, T_CopiedSource* wanted) {
  const bool new_only = (flags & IDL_COPY_NEW_ONLY) != 0;
  CopyError error;
  // A target that must not be there fails before its source is opened.
  if (new_only && GetFileAttributesA(target_path) != INVALID_FILE_ATTRIBUTES) {
    error.Set(ERROR_FILE_EXISTS);
    return -1;
  }
  // A failed open keeps the system's reason (a source another program
  // holds is in use, not missing); without one, the run time's own errno.
  T_Stream source(fopen(source_path, "rb"));
  if (!source.get()) {
    if (new_only || GetLastError() != NO_ERROR) error.FromLastError();
    return -1;
  }
  if (!new_only && IsSameFile(source.get(), target_path)) return 0;
  if (flags & IDL_COPY_APPEND) {
    const int64_t appended = AppendFile(source.get(), target_path, &error);
    source.Close();
    error.Report();
    return appended;
  }
  char temp[2048];
  if (!IDL_WholeFileTempPath(target_path, temp, sizeof(temp))) {
    error.Set(ERROR_FILENAME_EXCED_RANGE);
    return -1;
  }
  if (!new_only && !TargetTakesWrite(target_path, flags, &error)) return -1;
  T_Stream target(OpenTempFile(temp));
  if (!target.get()) {
    error.FromLastError();
    return -1;
  }
  // The blocks go straight in and out (into the scan's place too): through
  // the streams' buffers a small file took two writes.
  setvbuf(source.get(), nullptr, _IONBF, 0);
  setvbuf(target.get(), nullptr, _IONBF, 0);
  int64_t result = CopyContent(source.get(), target.get(), wanted, &error);
  // The time goes on through the open file, once its bytes are out (a later
  // write would move it again), and comes from the open source: no second
  // open or look up of a path for it. The new file's time is the source's;
  // with IDL_COPY_KEEP_TIME that of the file it replaces (a new one's is
  // the time of its writing).
  FILETIME written;
  const bool keep_time = (flags & IDL_COPY_KEEP_TIME) != 0;
  const bool timed = result >= 0 && (wanted != nullptr || !keep_time) &&
                     GetFileTime(HandleOf(source.get()), nullptr, nullptr, &written);
  const int64_t seconds = timed ? LocalSecondsSince1970(written) : 0;
  if (wanted != nullptr) wanted->time = seconds;
  WIN32_FILE_ATTRIBUTE_DATA replaced;
  if (result >= 0 && fflush(target.get()) == 0) {
    if (!keep_time) {
      if (timed) SetHandleTime(HandleOf(target.get()), seconds);
    } else if (GetFileAttributesExA(target_path, GetFileExInfoStandard, &replaced)) {
      SetFileTime(HandleOf(target.get()), nullptr, nullptr, &replaced.ftLastWriteTime);
    }
  }
  // Its bytes on the disk before its name says it is there.
  if (result >= 0 && !FlushFileBuffers(HandleOf(target.get()))) {
    error.FromLastError();
    result = -1;
  }
  if (!target.Close() && result >= 0) {
    error.FromLastError();
    result = -1;
  }
  source.Close();
  if (result < 0) {
    DeleteFileA(temp);
  } else if (!PlaceTemp(temp, target_path, new_only, &error)) {
    result = -1;
  }
  error.Report();
  return result;
}

}  // namespace

bool IDL_WholeFileTempPath(const char* target, char* buffer, size_t size) {
  if (target == nullptr || *target == '\0' || buffer == nullptr) return false;
  const char* name = IDL_FilePart(target);
  // A short name of a mark of its own: the folder of any file the product
  // places leaves room for a separator and an 8.3 name within the path
  // length, and no other program names its files so. The name follows the
  // target's, so that whoever knows the target finds what a killed write
  // left of it.
  uint32_t hash = 2166136261u;
  for (const char* at = name; *at != '\0'; ++at) {
    const unsigned char c = static_cast<unsigned char>(*at);
    hash = (hash ^ static_cast<uint32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c)) * 16777619u;
  }
  const size_t folder = static_cast<size_t>(name - target);
  const int written = snprintf(buffer, size, "%.*s~kv%05x.tmp", static_cast<int>(folder), target,
                               static_cast<unsigned>((hash ^ (hash >> 20)) & 0xFFFFF));
  return written > 0 && static_cast<size_t>(written) < size;
}

bool IDL_WriteWholeFile(const char* target, const void* bytes, size_t size) {
  CopyError error;
  char temp[2048];
  if (!IDL_WholeFileTempPath(target, temp, sizeof(temp))) {
    error.Set(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  if (!TargetTakesWrite(target, 0, &error)) return false;
  bool whole;
  {
    const T_FileHandle file(
        // whole-file: the temporary name, placed by PlaceTemp
        CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      error.FromLastError();
      return false;
    }
    DWORD done = 0;
    whole = (size == 0 || (WriteFile(file.get(), bytes, static_cast<DWORD>(size), &done, nullptr) && done == size)) &&
            FlushFileBuffers(file.get());
    if (!whole) error.Set(done != size && GetLastError() == NO_ERROR ? ERROR_DISK_FULL : GetLastError());
  }
  if (!whole) {
    DeleteFileA(temp);
    error.Report();
    return false;
  }
  return PlaceTemp(temp, target, false, &error);
}

bool IDL_PlaceWholeFile(const char* temp, const char* target) {
  CopyError error;
  return TargetTakesWrite(target, 0, &error) && PlaceTemp(temp, target, false, &error);
}

int64_t IDL_CopyFile(const char* source_path, const char* target_path, uint32_t flags) {
  return CopyFileWith(source_path, target_path, flags, nullptr);
}

int64_t IDL_CopyFileReadingVersion(const char* source_path, const char* target_path, uint32_t flags,
                                   T_CopiedSource* facts) {
  facts->has_version = false;
  *facts->version = T_Version{0, 0, 0};
  if (facts->size > 0) facts->text[0] = 0;
  facts->time = 0;
  return CopyFileWith(source_path, target_path, flags, facts);
}
