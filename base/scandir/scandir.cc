// Directory iterators of the scanner.
#include <windows.h>

#include <cstring>
#include <new>

#include "base/doserror.h"
#include "base/env.h"
#include "base/paths.h"
#include "base/pattern.h"
#include "base/scandir.h"

namespace scandir_ns {

namespace {

constexpr size_t kPathBufferSize = 2048;

// Copies a text that must be shorter than the buffer; throws 3 otherwise.
void CopyFitting(const char* text, char* buffer, size_t size) {
  const size_t length = strlen(text);
  if (length >= size) throw scandir_error_buffer;
  memcpy(buffer, text, length + 1);
}

// Junctions and directory links lead out of the tree being walked (or back
// into it, without end): the scanner never descends into them.
bool IsReparsePoint(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

T_ScanDir::T_ScanDir(const char* path, const char* file_patterns, const char* dir_patterns) {
  memset(&entry_, 0, sizeof(entry_));
  entry_.size = sizeof(entry_);
  char canonical[kPathBufferSize];
  if (path && IDL_CanonicalPath(path, canonical, sizeof(canonical))) path_.Set(canonical);
  patterns_kept_ = file_patterns_.Set(file_patterns ? file_patterns : "") != nullptr &&
                   dir_patterns_.Set(dir_patterns ? dir_patterns : "") != nullptr;
}

T_ScanDir::~T_ScanDir() = default;

void T_ScanDir::dispose() {
  this->~T_ScanDir();
  PoolFreeMem(DefaultPool(), this);
}

void T_ScanDir::Clone(ScanDirHolder& out) { out.Release(); }

bool T_ScanDir::MoveToWanted() {
  attributes_known_ = time_known_ = false;
  for (;;) {
    if (!DirWalkNext(walk_.get(), &entry_)) {
      has_entry_ = false;
      return false;
    }
    has_entry_ = true;
    const char* patterns = ((entry_.kind & 1) ? dir_patterns_ : file_patterns_).c_str();
    if (*patterns == 0 || IDL_MatchPatternList(patterns, entry_.name, 0)) return true;
  }
}

bool T_ScanDir::First() {
  has_entry_ = false;
  walk_.reset();
  if (link_) return false;
  const char* path = string_text(path_);
  if (path == nullptr) {
    // The path had no canonical form (too long): nothing to scan.
    IDL_SetIoErr(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  walk_.reset(DirWalkOpen(path));
  if (!walk_) return false;
  return MoveToWanted();
}

bool T_ScanDir::Next() {
  if (!has_entry_) return false;
  return MoveToWanted();
}

bool T_ScanDir::IsDirectory() { return (entry_.kind & 1) != 0; }

void T_ScanDir::DirPath(char* buffer, size_t size) {
  CopyFitting(path_.c_str(), buffer, size);
}

bool T_ScanDir::BuildFullPath(char* buffer, size_t size) {
  if (size == 0) return false;
  const char* path = path_.c_str();
  const size_t length = strnlen(path, size - 1);
  memcpy(buffer, path, length);
  buffer[length] = 0;
  return IDL_AddPart(buffer, entry_.name, size);
}

char* T_ScanDir::FullPath(char* buffer, size_t size) {
  if (!BuildFullPath(buffer, size)) throw scandir_error_buffer;
  return buffer;
}

void T_ScanDir::Name(char* buffer, size_t size) { CopyFitting(entry_.name, buffer, size); }

void T_ScanDir::EntryPath(char* buffer, size_t size) {
  // A path that does not fit names no file that could be read; answering the
  // value kept from another entry would pass off a wrong value as right.
  if (!BuildFullPath(buffer, size)) throw scandir_error_entry;
}

double T_ScanDir::Time() {
  if (time_known_) return time_;
  char path[kPathBufferSize];
  EntryPath(path, sizeof(path));
  int64_t seconds;
  if (!IDL_FileTime(path, &seconds)) throw scandir_error_entry;
  time_ = static_cast<double>(seconds);
  time_known_ = true;
  return time_;
}

uint64_t T_ScanDir::Size() {
  // The listing already gives it: a walk over many files would otherwise
  // open each of them once more only to learn its size.
  if (!has_entry_ || IsDirectory()) throw scandir_error_entry;
  return entry_.length;
}

int32_t T_ScanDir::Attributes() {
  if (attributes_known_) return attributes_;
  char path[kPathBufferSize];
  EntryPath(path, sizeof(path));
  const int32_t word = IDL_GetAttributes(path);
  if (word == -1) throw scandir_error_entry;
  int32_t encoded = 0;
  if (word & IDL_ATTR_DIRECTORY) encoded |= kScanAttrDirectory;
  if (word & IDL_ATTR_ARCHIVE) encoded |= kScanAttrArchive;
  if (word & IDL_ATTR_WRITABLE) encoded |= kScanAttrWritable;
  attributes_ = encoded;
  attributes_known_ = true;
  return attributes_;
}

void T_ScanDir::OpenSubdir(ScanDirHolder& out) {
  char path[kPathBufferSize];
  if (!BuildFullPath(path, sizeof(path))) throw scandir_error_buffer;
  if (!(Attributes() & kScanAttrDirectory)) throw scandir_error_entry;
  NewScanDirPatterns(out, path, string_text(file_patterns_), string_text(dir_patterns_));
  if (out && IsReparsePoint(path)) static_cast<T_ScanDir*>(out.Get())->link_ = true;
}

bool T_ScanDir::IsReserved() { return false; }

void NewScanDir(ScanDirHolder& out, const char* path) {
  NewScanDirPatterns(out, path, nullptr, nullptr);
}

void NewScanDirPatterns(ScanDirHolder& out, const char* path, const char* file_patterns,
                        const char* dir_patterns) {
  void* memory = PoolAllocMem(DefaultPool(), sizeof(T_ScanDir), 0);
  if (memory == nullptr) {
    out.Release();
    return;
  }
  out = ScanDirHolder(new (memory) T_ScanDir(path, file_patterns, dir_patterns));
  if (!static_cast<T_ScanDir*>(out.Get())->PatternsKept()) out.Release();
}

}  // namespace scandir_ns

uint64_t ScanDir_FileSize(scandir_ns::IDC_ScanDirInterface* iterator) {
  return iterator->Size();
}
