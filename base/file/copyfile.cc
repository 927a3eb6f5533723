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

FILE* OpenTarget(const char* target, uint32_t flags) {
  // Binary even when appending: the run time's text mode would turn every
  // line feed of the source into CR LF.
  const char* mode = (flags & IDL_COPY_APPEND) ? "ab" : "wb";
  FILE* file = fopen(target, mode);
  if (!file && (flags & IDL_COPY_MAKE_WRITABLE)) {
    if (GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES) {
      IDL_SetAttributes(target, IDL_ATTR_WRITABLE | IDL_ATTR_HIDDEN, IDL_ATTR_WRITABLE);
    }
    file = fopen(target, mode);
  }
  return file;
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

// A target that must not be there yet: made by this open or not at all.
FILE* OpenNewTarget(const char* target) {
  const HANDLE file = CreateFileA(target, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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

int64_t CopyFileWith(const char* source_path, const char* target_path, uint32_t flags, T_CopiedSource* wanted) {
  const bool new_only = (flags & IDL_COPY_NEW_ONLY) != 0;
  CopyError error;
  // A new target is made first: one that is there already is left as it is
  // (and cannot be the source).
  T_Stream target(new_only ? OpenNewTarget(target_path) : nullptr);
  if (new_only && !target.get()) {
    error.FromLastError();
    return -1;
  }
  // A failed open leaves the run time's own errno.
  T_Stream source(fopen(source_path, "rb"));
  int64_t result = -1;
  if (!source.get()) {
    if (!new_only) return -1;
    error.FromLastError();
  } else if (!new_only && IsSameFile(source.get(), target_path)) {
    return 0;
  } else {
    if (!new_only) target.reset(OpenTarget(target_path, flags));
    if (!target.get()) {
      error.FromLastError();
    } else {
      // The blocks go straight in and out (into the scan's place too):
      // through the streams' buffers a small file took two writes.
      setvbuf(source.get(), nullptr, _IONBF, 0);
      setvbuf(target.get(), nullptr, _IONBF, 0);
      result = CopyContent(source.get(), target.get(), wanted, &error);
      // The time goes on through the open target, once its bytes are out (a
      // later write would move it again), and comes from the open source: no
      // second open or look up of a path for it.
      FILETIME written;
      const bool timed = result >= 0 && (wanted != nullptr || !(flags & IDL_COPY_KEEP_TIME)) &&
                         GetFileTime(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(source.get()))), nullptr,
                                     nullptr, &written);
      const int64_t seconds = timed ? LocalSecondsSince1970(written) : 0;
      if (wanted != nullptr) wanted->time = seconds;
      if (timed && !(flags & IDL_COPY_KEEP_TIME) && fflush(target.get()) == 0) {
        SetHandleTime(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(target.get()))), seconds);
      }
    }
  }
  if (!target.Close() && result >= 0) {
    error.FromLastError();
    result = -1;
  }
  source.Close();
  // A new target that did not come out whole goes again.
  if (new_only && result < 0) DeleteFileA(target_path);
  error.Report();
  return result;
}

}  // namespace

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
