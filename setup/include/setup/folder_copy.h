// Copying a folder tree in two passes (a sizing pass, then the copy), the
// reaction to file errors, and the job that writes the configure marker.
//
// Both passes walk the tree with the base library's directory scanner
// through the scan classes here, which filter the entries and act on each.
// A file error is counted and, for the first three of a copy, offered to the
// user (or, for errors that cannot be ignored, reported).
#ifndef SETUP_FOLDER_COPY_H_
#define SETUP_FOLDER_COPY_H_

#include <cstdint>
#include <string>

#include "base/scandir.h"
#include "base/string.h"
#include "setup/application.h"
#include "setup/jobs.h"

namespace setup_ns {

// The walk and its defaults. The actions raise a scan error by throwing a
// scandir_ns::scandir_error_type; the walk then asks OnError with the
// entry's full path. Operations in a fixed order.
class SetupScan {
 public:
  explicit SetupScan(SetupApplication& app) : app_(app) {}
  SetupScan(const SetupScan&) = delete;
  SetupScan& operator=(const SetupScan&) = delete;
  virtual ~SetupScan() = default;

  virtual bool MayDescend(const char* folder_path);
  virtual bool Accept(scandir_ns::IDC_ScanDirInterface& entry);
  virtual void FileAction(scandir_ns::IDC_ScanDirInterface& entry);
  virtual void FolderAction(scandir_ns::IDC_ScanDirInterface& entry);
  // False ends the walk with false.
  virtual bool OnError(const char* path);
  virtual bool AbortRequested();

  // Opens the walk on a folder (system code page); false when the folder
  // cannot be read. An empty folder opens.
  bool Open(const char* root);
  // Runs the opened walk: false when OnError ended it, true at the end or
  // on abort (Aborted tells).
  bool Walk();
  bool Aborted() const { return aborted_; }

  SetupApplication& app() { return app_; }
  const std::string& root() const { return root_; }
  uint64_t total_bytes() const { return total_bytes_; }
  int32_t total_files() const { return total_files_; }
  int32_t errors() const { return errors_; }
  void CountError() { ++errors_; }
  // The first line of the progress texts (UTF-8).
  void SetTitle(const T_String& title) { title_ = title; }

 protected:
  // The entry's path below the root.
  std::string RelativePath(scandir_ns::IDC_ScanDirInterface& entry);
  static std::string FullPath(scandir_ns::IDC_ScanDirInterface& entry);

  SetupApplication& app_;
  std::string root_;
  scandir_ns::ScanStackHolder stack_;
  uint64_t total_bytes_ = 0;
  int32_t total_files_ = 0;
  int32_t errors_ = 0;
  bool recursive_ = true;
  bool aborted_ = false;
  bool entered_ = false;
  T_String title_;
};

// Include and exclude lists of ';'-separated wildcards; empty lists let
// every file through.
struct ScanPatterns {
  std::string include;
  std::string exclude;
  bool Accepts(const char* name) const;
};

// The sizing pass: counts the files and bytes to copy (names beginning with
// '.' left out) and shows the running totals.
class SizeScan : public SetupScan {
 public:
  SizeScan(SetupApplication& app, JobProgress& progress, const ScanPatterns& patterns)
      : SetupScan(app), progress_(progress), patterns_(patterns) {}

  bool Accept(scandir_ns::IDC_ScanDirInterface& entry) override;
  void FileAction(scandir_ns::IDC_ScanDirInterface& entry) override;
  bool AbortRequested() override { return progress_.AbortRequested(); }

 private:
  JobProgress& progress_;
  ScanPatterns patterns_;
};

// The copy pass. CopyOneFile and MakeFolder may be replaced (the copy job
// copies with its version rule).
class CopyScan : public SetupScan {
 public:
  CopyScan(SetupApplication& app, JobProgress& progress, const ScanPatterns& patterns)
      : SetupScan(app), progress_(progress), patterns_(patterns) {}

  bool Accept(scandir_ns::IDC_ScanDirInterface& entry) override;
  void FileAction(scandir_ns::IDC_ScanDirInterface& entry) override;
  void FolderAction(scandir_ns::IDC_ScanDirInterface& entry) override;
  bool OnError(const char* path) override;
  bool AbortRequested() override { return progress_.AbortRequested(); }
  // In a dry run true without copying.
  virtual bool CopyOneFile(const char* source, const char* target);
  // In a dry run true without making anything.
  virtual bool MakeFolder(const char* target);

  void SetTarget(const char* target_root) { target_root_ = target_root; }
  void SetTotals(uint64_t bytes, int32_t files) {
    size_bytes_ = bytes;
    size_files_ = files;
  }
  int32_t files_done() const { return files_done_; }
  JobProgress& progress() { return progress_; }
  const ScanPatterns& patterns() const { return patterns_; }

 private:
  // The entry's target: empty when it does not fit 2048 characters.
  std::string TargetOf(scandir_ns::IDC_ScanDirInterface& entry);

  JobProgress& progress_;
  ScanPatterns patterns_;
  std::string target_root_;
  uint64_t size_bytes_ = 0;
  int32_t size_files_ = 0;
  uint64_t bytes_done_ = 0;
  int32_t files_done_ = 0;
};

// Kinds of ReportFileError.
enum FileErrorKind : int32_t {
  kFileErrorAsk = 0,
  kFileErrorFile = 1,
  kFileErrorFolder = 2,
};

// Copies the source folder's tree into the target with the copy scan's
// patterns. A source that cannot be read, or a folder that is not a folder
// scan, is a file error; a plain file as source answers true.
bool CopyFolderTree(CopyScan& scan, JobProgress& progress, const char* source, const char* target);
// Counts the error and reports it (the current DOS-style error says why):
// kind 0 asks whether to go on (true: go on), 1 and 2 show it and answer
// false. Access denied, write protection and files in use are never offered
// to be ignored; a file in use opens the maker's help page on it.
bool ReportFileError(SetupScan& scan, int32_t kind, const char* path);
// Asks for the first three errors of a scan; later ones are only counted.
bool AskOnFileError(SetupScan& scan, const char* path);
// A file that cannot be removed because a program holds it: the file
// error's text with the in-use reason, and OK (the user closed the program:
// true, try again) or Cancel.
bool AskRetryFileInUse(SetupApplication& app, const char* path, int32_t system_code);
// The summary with the error count and the offer to mail the protocol.
void ShowErrorSummary(SetupScan& scan);

// Opens a web address with the shell's "open" verb (a dry run only logs it).
void OpenHttp(SetupApplication& app, const char* address);

// Writes "%k90\Korval\%k89\.configure" holding "@"; the folder is recorded
// for uninstall when this run made it. Always true.
bool MakeConfigureFile(SetupApplication& app);

}  // namespace setup_ns

#endif  // SETUP_FOLDER_COPY_H_
