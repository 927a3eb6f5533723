// The directory scanner: iterators over the entries of one directory, and a
// stack of them with which a caller walks a whole tree.
//
// An iterator filters files and sub-directories by two separate pattern lists
// (pattern.h; an empty list lets everything through) and reads an entry's
// time, size and attributes on demand, at most once per entry. Misuse and
// entries that cannot be read throw a plain scandir_error_type value.
//
// Walking a tree:
//
//   T_ObjectHolder<IDC_ScanStackInterface> stack;
//   scandir_ns::NewScanStack(stack);
//   T_ObjectHolder<IDC_ScanDirInterface> root;
//   scandir_ns::NewScanDirPatterns(root, path, "*.txt", nullptr);
//   bool more = T_ScanStack::Enter(*stack, std::move(root));
//   while (more) {
//     IDC_ScanDirInterface* entry = stack->IteratorAt(-1);
//     ... use entry->Name / FullPath / Size ...
//     if (entry->IsDirectory()) {
//       T_ObjectHolder<IDC_ScanDirInterface> sub;
//       entry->OpenSubdir(sub);
//       if (T_ScanStack::Enter(*stack, std::move(sub))) continue;
//     }
//     more = T_ScanStack::Advance(*stack);
//   }
//
// A junction or directory link is delivered as a directory entry, but the
// iterator that OpenSubdir makes for it delivers nothing: a walk never leaves
// the tree it started in.
#ifndef BASE_SCANDIR_H_
#define BASE_SCANDIR_H_

#include <cstddef>
#include <cstdint>

#include "base/files.h"
#include "base/objectholder.h"
#include "base/string.h"

namespace scandir_ns {

enum scandir_error_type {
  // Never thrown by the scanner; callers throw it for their own failed steps.
  scandir_error_failed = 1,
  // A path or name does not fit the caller's buffer.
  scandir_error_buffer = 3,
  // The stack is empty, or an iterator index is out of range.
  scandir_error_stack = 4,
  // An entry's time, size or attributes cannot be read, or a sub-directory is
  // asked of an entry that is not a directory.
  scandir_error_entry = 5,
};

// The scanner's attribute encoding (Attributes).
enum : int32_t {
  kScanAttrDirectory = 1,
  kScanAttrArchive = 256,
  kScanAttrWritable = 512,
};

class IDC_ScanDirInterface;
class IDC_ScanStackInterface;
using ScanDirHolder = T_ObjectHolder<IDC_ScanDirInterface>;
using ScanStackHolder = T_ObjectHolder<IDC_ScanStackInterface>;

class IDC_ScanDirInterface {
 public:
  virtual ~IDC_ScanDirInterface() {}
  // Destroys the object and gives its memory back to the default pool.
  virtual void dispose() = 0;
  // An iterator cannot be copied: `out` is left empty.
  virtual void Clone(ScanDirHolder& out) = 0;
  // Opens the walk and moves to the first wanted entry; false when there is
  // none or the directory cannot be read (the DOS-style error says why).
  virtual bool First() = 0;
  // Moves to the next wanted entry; false at the end.
  virtual bool Next() = 0;
  virtual bool IsDirectory() = 0;
  // Copies the directory path; throws 3 when it is not shorter than `size`.
  virtual void DirPath(char* buffer, size_t size) = 0;
  // The directory path and the entry's name joined; throws 3 when it does
  // not fit. Answers the buffer.
  virtual char* FullPath(char* buffer, size_t size) = 0;
  // Copies the entry's name; throws 3 when it is not shorter than `size`.
  virtual void Name(char* buffer, size_t size) = 0;
  // Last-write time, local seconds since 1970; throws 5.
  virtual double Time() = 0;
  // Size in bytes as the folder's listing gave it; throws 5 (a directory has
  // none).
  virtual uint64_t Size() = 0;
  // kScanAttrDirectory, kScanAttrArchive, kScanAttrWritable; throws 5.
  virtual int32_t Attributes() = 0;
  // A new iterator on the current entry with the same pattern lists; throws
  // 5 when the entry is not a directory, 3 when its path is too long.
  virtual void OpenSubdir(ScanDirHolder& out) = 0;
  // A reserved query; directory iterators answer false.
  virtual bool IsReserved() = 0;
};

class IDC_ScanStackInterface {
 public:
  virtual ~IDC_ScanStackInterface() {}
  virtual void dispose() = 0;
  // A stack cannot be copied: `out` is left empty.
  virtual void Clone(ScanStackHolder& out) = 0;
  // The top iterator's Next; throws 4 when the stack is empty.
  virtual bool Next() = 0;
  // The top iterator's IsDirectory; throws 4 when the stack is empty.
  virtual bool IsDirectory() = 0;
  virtual int32_t Depth() = 0;
  virtual bool IsEmpty() = 0;
  // Index 0 is the bottom iterator, Depth() - 1 and any negative index the
  // top one. Throws 4 when the stack is empty or the index is not below the
  // depth. The stack keeps the iterator.
  virtual IDC_ScanDirInterface* IteratorAt(int32_t index) = 0;
  // Takes the iterator over, puts it on top and answers its First. The
  // iterator stays whatever First answered. An empty holder pushes nothing
  // and answers false; so does a push for which the pool has no memory (the
  // iterator is then released).
  virtual bool Push(ScanDirHolder&& iterator) = 0;
  // Hands the top iterator to the caller; throws 4 when the stack is empty.
  virtual void Pop(ScanDirHolder& out) = 0;
};

// An iterator over one directory (allocated from the default pool).
class T_ScanDir : public IDC_ScanDirInterface {
 public:
  // `path` in canonical form (IDL_CanonicalPath); null pattern lists are
  // empty. A path that has no canonical form gives an iterator whose First
  // answers false.
  T_ScanDir(const char* path, const char* file_patterns, const char* dir_patterns);
  ~T_ScanDir() override;
  T_ScanDir(const T_ScanDir&) = delete;
  T_ScanDir& operator=(const T_ScanDir&) = delete;

  void dispose() override;
  void Clone(ScanDirHolder& out) override;
  bool First() override;
  bool Next() override;
  bool IsDirectory() override;
  void DirPath(char* buffer, size_t size) override;
  char* FullPath(char* buffer, size_t size) override;
  void Name(char* buffer, size_t size) override;
  double Time() override;
  uint64_t Size() override;
  int32_t Attributes() override;
  void OpenSubdir(ScanDirHolder& out) override;
  bool IsReserved() override;

  // False when a pattern list could not be copied (out of memory): the
  // factories never hand out such an iterator, since without its patterns it
  // would deliver every entry.
  bool PatternsKept() const { return patterns_kept_; }

 private:
  bool MoveToWanted();
  // FullPath without throwing; false when it does not fit.
  bool BuildFullPath(char* buffer, size_t size);
  // The full path for a time, size or attribute read; throws 5 when the
  // path cannot be built.
  void EntryPath(char* buffer, size_t size);

  DirWalkPtr walk_;
  T_String path_;
  T_String file_patterns_;
  T_String dir_patterns_;
  T_EntryInfo entry_;
  int32_t attributes_ = 0;
  double time_ = 0;
  bool has_entry_ = false;
  bool attributes_known_ = false;
  bool time_known_ = false;
  // Made by OpenSubdir for a junction or directory link: delivers nothing.
  bool link_ = false;
  bool patterns_kept_ = false;
};

// A stack of iterators (allocated from the default pool). Element 0 of the
// array is the top.
class T_ScanStack : public IDC_ScanStackInterface {
 public:
  T_ScanStack();
  ~T_ScanStack() override;
  T_ScanStack(const T_ScanStack&) = delete;
  T_ScanStack& operator=(const T_ScanStack&) = delete;

  void dispose() override;
  void Clone(ScanStackHolder& out) override;
  bool Next() override;
  bool IsDirectory() override;
  int32_t Depth() override;
  bool IsEmpty() override;
  IDC_ScanDirInterface* IteratorAt(int32_t index) override;
  bool Push(ScanDirHolder&& iterator) override;
  void Pop(ScanDirHolder& out) override;

  // Push; when the new iterator has no wanted entry it is popped again and
  // released. Answers whether it stayed. An empty holder pushes nothing and
  // answers false.
  static bool Enter(IDC_ScanStackInterface& stack, ScanDirHolder&& iterator);
  // Moves to the next entry of the tree walk, popping exhausted iterators;
  // false when the stack became empty.
  static bool Advance(IDC_ScanStackInterface& stack);

 private:
  // A new array of exactly `count` empty holders, or null.
  ScanDirHolder* NewArray(int32_t count);
  // Releases the first `count` holders of the array and frees it.
  void FreeArray(ScanDirHolder* array, int32_t count);

  IDC_MemPoolReference pool_;
  ScanDirHolder* array_ = nullptr;
  int32_t count_ = 0;
};

// Factories: the object in `out`, or `out` left empty when the default pool
// has no memory.
void NewScanStack(ScanStackHolder& out);
void NewScanDir(ScanDirHolder& out, const char* path);
void NewScanDirPatterns(ScanDirHolder& out, const char* path, const char* file_patterns,
                        const char* dir_patterns);

}  // namespace scandir_ns

// The iterator's Size.
uint64_t ScanDir_FileSize(scandir_ns::IDC_ScanDirInterface* iterator);

#endif  // BASE_SCANDIR_H_
