/*
 * Copies a source folder tree into a target folder, showing progress and asking the user about
 * files that fail. CopyFolderTree leads: it checks the source, makes the target, totals the tree
 * with one scan unless progress is silent, then copies with a second scan. Both scans share one
 * walk, which Open prepares and Walk runs, passing accepted entries to the action hooks. A copy
 * action that fails throws and leaves its reason in the last-error codes; Walk catches this and
 * lets OnError decide whether to go on. The remaining functions word those errors, open web pages
 * and write a small configuration file.
 */
#include "setup/folder_copy.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/doserror.h"
#include "base/env.h"
#include "base/files.h"
#include "base/handles.h"
#include "base/pattern.h"
#include "base/protocol.h"
#include "setup/arguments.h"
#include "setup/build_settings.h"
#include "setup/pending_removal.h"
#include "setup/product_key.h"
#include "setup/requesters.h"
#include "setup/run_journal.h"
#include "setup/shortcuts.h"
#include "setup/support_report.h"
#include "setup/undo_records.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

using scandir_ns::IDC_ScanDirInterface;

// Size in bytes of the path buffers, terminator included, so the longest usable path has 2047
// characters.
constexpr size_t kPathSize = 2048;
// Once a scan has counted this many errors, further ones are logged and skipped without a
// question.
constexpr int32_t kAskedErrors = 3;

// Ids of the texts shown here. Several are format strings, so their placeholders must agree in
// order and type with the arguments passed where they are used.
enum : int32_t {
  kTextFilesDone = 101,
  kTextFilesOfTotal = 102,
  kTextSizing = 103,
  kTextCopying = 104,
  kTextFileError = 105,
  kTextIgnoreQuestion = 106,
  kTextFolderError = 107,
  kTextErrorSummary = 108,
  kTextAccessDenied = 109,
  kTextWriteProtected = 110,
  kTextFileInUse = 111,
  kTextNotFolder = 130,
  kTextSupportOffer = 143,
};


bool IsDryRun() { return VariableNumber(kVarDoModify) == 0; }

// Names from the file system are in the system code page while the shown texts are UTF-8, so paths
// pass through here before they reach a message.
std::string Utf8Of(const char* system_text) {
  T_String utf8;
  utf8.AssignConverted(system_text, kCodePageSystem, kCodePageUtf8);
  return utf8.c_str();
}

std::string Variable(int32_t id) { return GetVariable(id).c_str(); }

std::string EntryName(IDC_ScanDirInterface& entry) {
  char name[kPathSize];
  entry.Name(name, sizeof(name));
  return name;
}

// Keeps the DOS-style error and its Win32 code across protocol writes.
class ErrorKeeper {
 public:
  ErrorKeeper() : win32_(IDL_LastWin32Error()), dos_(IDL_IoErr()) {}
  ~ErrorKeeper() {
    // IDL_SetIoErr takes the Win32 code; errno is written after it so that the saved DOS-style
    // value is the one that stands.
    IDL_SetIoErr(win32_);
    errno = dos_;
  }

 private:
  uint32_t win32_;
  int dos_;
};

// A source folder that cannot be listed: nothing could be copied from it,
// a failure, not an empty copy.
void CannotScan(SetupScan& scan, const char* source) {
  ProtocolPrintWarn("", "Cannot scan dir %#s: %d, %s\n", source, static_cast<int32_t>(IDL_LastWin32Error()),
                    IDL_IoErrText());
  ReportFileError(scan, kFileErrorFile, source);
}

}  // namespace

// An empty list sets no limit: no include list admits all names, no exclude list refuses none. A
// name matched by both lists is refused.
bool ScanPatterns::Accepts(const char* name) const {
  if (!include.empty() && !IDL_MatchPatternList(include.c_str(), name, 0)) return false;
  return exclude.empty() || !IDL_MatchPatternList(exclude.c_str(), name, 0);
}

// The default hooks walk everything, do nothing, carry on after errors and never abort; a derived
// scan replaces just those it needs.
bool SetupScan::MayDescend(const char*) { return true; }
bool SetupScan::Accept(IDC_ScanDirInterface&) { return true; }
void SetupScan::FileAction(IDC_ScanDirInterface&) {}
void SetupScan::FolderAction(IDC_ScanDirInterface&) {}
bool SetupScan::OnError(const char*) { return true; }
bool SetupScan::AbortRequested() { return false; }

std::string SetupScan::FullPath(IDC_ScanDirInterface& entry) {
  char path[kPathSize];
  return entry.FullPath(path, sizeof(path));
}

// Gives the part of the path below the root: with root C:\Src, C:\Src\Sub\a.txt is cut at 6, the
// separator is skipped and Sub\a.txt remains. A path that does not begin with the root yields the
// bare entry name.
std::string SetupScan::RelativePath(IDC_ScanDirInterface& entry) {
  const std::string full = FullPath(entry);
  if (full.size() > root_.size() && full.compare(0, root_.size(), root_) == 0) {
    size_t at = root_.size();
    while (at < full.size() && (full[at] == '\\' || full[at] == '/')) ++at;
    return full.substr(at);
  }
  return EntryName(entry);
}

// Must succeed before Walk. An empty folder still returns true, with entered_ false, so that Walk
// ends at once without an error.
bool SetupScan::Open(const char* root) {
  char canonical[kPathSize];
  if (root == nullptr || IDL_CanonicalPath(root, canonical, sizeof(canonical)) == nullptr) return false;
  root_ = canonical;
  while (root_.size() > 3 && (root_.back() == '\\' || root_.back() == '/')) root_.pop_back();
  {
    // The scanner's First cannot tell an empty folder from one it cannot
    // read; the walk can.
    DirWalkPtr probe(DirWalkOpen(root_.c_str()));
    if (!probe) return false;
  }
  scandir_ns::NewScanStack(stack_);
  scandir_ns::ScanDirHolder first;
  scandir_ns::NewScanDir(first, root_.c_str());
  if (!stack_ || !first) return false;
  aborted_ = false;
  entered_ = scandir_ns::T_ScanStack::Enter(*stack_, std::move(first));
  return true;
}

// Visits a folder before its contents, so CopyScan has made the target folder by the time its
// files arrive. False means that OnError chose to stop; an abort returns true and is seen only
// through Aborted(), so callers have to check both.
bool SetupScan::Walk() {
  bool more = entered_ && stack_;
  while (more) {
    IDC_ScanDirInterface* entry = stack_->IteratorAt(-1);
    const bool folder = entry->IsDirectory();
    try {
      // Accept decides only about the action. A refused folder is still descended into below
      // unless MayDescend forbids it.
      if (Accept(*entry)) {
        if (folder) {
          FolderAction(*entry);
        } else {
          FileAction(*entry);
        }
      }
    } catch (scandir_ns::scandir_error_type) {
      std::string path;
      // Building the full path can throw the same error type that is being handled, so the bare
      // name serves as a fallback for the message.
      try {
        path = FullPath(*entry);
      } catch (scandir_ns::scandir_error_type) {
        path = EntryName(*entry);
      }
      if (!OnError(path.c_str())) return false;
    }
    if (AbortRequested()) {
      aborted_ = true;
      return true;
    }
    if (recursive_ && folder) {
      scandir_ns::ScanDirHolder sub;
      try {
        if (MayDescend(FullPath(*entry).c_str())) entry->OpenSubdir(sub);
      } catch (scandir_ns::scandir_error_type) {
        sub.Release();
      }
      // After entering a subfolder the loop handles that folder's first entry, so Advance must be
      // skipped or that entry would be lost. When there is nothing to enter, control falls through
      // to the next entry.
      if (sub && scandir_ns::T_ScanStack::Enter(*stack_, std::move(sub))) continue;
    }
    more = scandir_ns::T_ScanStack::Advance(*stack_);
  }
  return true;
}

// Folders pass whatever the patterns say, since the patterns apply to file names; otherwise a list
// of file patterns would shut out whole branches.
bool SizeScan::Accept(IDC_ScanDirInterface& entry) {
  const std::string name = EntryName(entry);
  if (name[0] == '.') return false;
  return entry.IsDirectory() || patterns_.Accepts(name.c_str());
}

void SizeScan::FileAction(IDC_ScanDirInterface& entry) {
  total_bytes_ += entry.Size();
  ++total_files_;
  // Works on a copy, so title_ stays unchanged for the next file. After files of 100 and 50 bytes
  // the second line reads 150 Bytes (2).
  T_String text = title_;
  text.AppendFormat("\n%LD Bytes (%d)\n%s", total_bytes_, total_files_, Utf8Of(RelativePath(entry).c_str()).c_str());
  progress_.ShowText(text);
}

bool CopyScan::Accept(IDC_ScanDirInterface& entry) {
  return entry.IsDirectory() || patterns_.Accepts(EntryName(entry).c_str());
}

// Joins the target root and the relative path with exactly one separator between them. An empty
// result means the path would not fit into kPathSize, and callers must test for it before touching
// the disk.
std::string CopyScan::TargetOf(IDC_ScanDirInterface& entry) {
  std::string target = target_root_;
  if (!target.empty() && target.back() != '\\' && target.back() != '/') target += '\\';
  target += RelativePath(entry);
  return target.size() < kPathSize ? target : std::string();
}

void CopyScan::FileAction(IDC_ScanDirInterface& entry) {
  const std::string target = TargetOf(entry);
  const std::string source = FullPath(entry);
  // Keeps the last separator: D:\App\Sub\a.txt gives D:\App\Sub\. For an empty target find_last_of
  // returns npos, and adding 1 wraps to 0, so the folder is empty too.
  const std::string folder = target.substr(0, static_cast<size_t>(target.find_last_of("\\/") + 1));
  const std::string name = Utf8Of(EntryName(entry).c_str());
  const std::string shown_folder = Utf8Of(folder.c_str());
  progress_.ShowText(size_bytes_ > 0
                         ? FormatVariableText(kTextFilesDone, title_.c_str(), name.c_str(), shown_folder.c_str(),
                                              files_done_)
                         : FormatVariableText(kTextFilesOfTotal, title_.c_str(), name.c_str(),
                                              shown_folder.c_str(), files_done_, size_files_));
  if (target.empty()) {
    // The code is set before the throw because ReportFileError later reads the reason from there,
    // not from the exception.
    IDL_SetIoErr(ERROR_FILENAME_EXCED_RANGE);
    throw scandir_ns::scandir_error_buffer;
  }
  if (!CopyOneFile(source.c_str(), target.c_str())) throw scandir_ns::scandir_error_failed;
  // Reached only after a successful copy or a dry run; a file that failed has already left through
  // the throw and is not counted as done.
  bytes_done_ += entry.Size();
  ++files_done_;
  // Files the sizing pass left out (dot names) still count as done: the
  // bar stops at full.
  if (size_bytes_ > 0) {
    // With 150 of 200 bytes done this reports 0.75; 250 of 200 would be 1.25 and is held at 1.0.
    // The test above also prevents a division by zero.
    progress_.Fraction(std::min(1.0, static_cast<double>(bytes_done_) / static_cast<double>(size_bytes_)));
  }
}

void CopyScan::FolderAction(IDC_ScanDirInterface& entry) {
  const std::string target = TargetOf(entry);
  if (target.empty()) {
    IDL_SetIoErr(ERROR_FILENAME_EXCED_RANGE);
    throw scandir_ns::scandir_error_buffer;
  }
  if (!MakeFolder(target.c_str())) throw scandir_ns::scandir_error_failed;
}

bool CopyScan::OnError(const char* path) { return AskOnFileError(*this, path); }

bool CopyScan::CopyOneFile(const char* source, const char* target) {
  // A dry run reports success before anything is written, so the walk, the counters and the
  // progress run as in a real copy.
  if (IsDryRun()) return true;
  // Has to be a named local: it is created before the copy starts and lives until the copy has
  // finished.
  const NotedFileWrite noted(target);
  return IDL_CopyFile(source, target, 0) >= 0;
}

bool CopyScan::MakeFolder(const char* target) {
  if (IsDryRun()) return true;
  return MakeFolderTree(target);
}

// True means the walk reached its end, which includes runs where the user chose to ignore single
// errors; scan.errors() tells those apart. A source that is not a folder returns true with nothing
// copied.
bool CopyFolderTree(CopyScan& scan, JobProgress&, const char* source, const char* target) {
  const int32_t attributes = IDL_GetAttributes(source);
  if (attributes == -1) {
    {
      // The inner block must close before ReportFileError, because the keeper's destructor puts
      // back the codes that function reads.
      ErrorKeeper keep;
      ProtocolPrintError("", "attr: %#s: %d, %s\n", source, static_cast<int32_t>(IDL_LastWin32Error()),
                         IDL_IoErrText());
    }
    ReportFileError(scan, kFileErrorFile, source);
    return false;
  }
  if ((attributes & IDL_ATTR_DIRECTORY) == 0) return true;
  if (!IsDryRun() && !MakeFolderTree(target)) {
    {
      ErrorKeeper keep;
      ProtocolPrintError("", "mkdir %#s: %d, %s\n", target, static_cast<int32_t>(IDL_LastWin32Error()),
                         FolderErrorText().c_str());
    }
    ReportFileError(scan, kFileErrorFolder, target);
    return false;
  }

  // The sizing pass only feeds the progress shown: an unattended run skips
  // it (a second walk of the tree, with a look at every file).
  const bool shown = dynamic_cast<SilentProgress*>(&scan.progress()) == nullptr;
  SizeScan sizing(scan.app(), scan.progress(), scan.patterns());
  if (shown) {
    sizing.SetTitle(GetVariable(kTextSizing));
    if (!sizing.Open(source)) {
      CannotScan(scan, source);
      return false;
    }
    sizing.Walk();
    if (sizing.Aborted()) {
      ProtocolPrintWarn("", "Copy aborted\n");
      return false;
    }
  }

  scan.SetTitle(GetVariable(kTextCopying));
  // In a silent run sizing was never opened, so the totals passed on are those of a fresh scan.
  scan.SetTotals(sizing.total_bytes(), sizing.total_files());
  scan.SetTarget(target);
  if (!scan.Open(source)) {
    if (!shown) {
      CannotScan(scan, source);
    } else {
      ReportFileError(scan, kFileErrorFile, source);
    }
    return false;
  }
  if (!scan.Walk()) return false;
  if (scan.Aborted()) {
    ProtocolPrintWarn("", "Copy aborted\n");
    return false;
  }
  return true;
}

// Counts the error, words its reason and shows it. Only kFileErrorAsk can return true, when the
// user agrees to go on; the other kinds return false, which ends the walk when this is the answer
// of OnError.
bool ReportFileError(SetupScan& scan, int32_t kind, const char* path) {
  // Both codes are read first, since the calls below may overwrite them.
  const int code = IDL_IoErr();
  const int32_t system_code = static_cast<int32_t>(IDL_LastWin32Error());
  scan.CountError();
  std::string reason;
  const char* help_page = nullptr;
  switch (code) {
    case DOSERR_PERMISSION:
      reason = Variable(kTextAccessDenied);
      break;
    case DOSERR_WRITE_PROTECTED:
      reason = Variable(kTextWriteProtected);
      break;
    case DOSERR_IN_USE:
      reason = Variable(kTextFileInUse);
      help_page = MIRELANTA_SETUP_FILE_IN_USE_PAGE;
      break;
    default:
      // A file where a folder must be has no text of the library's own.
      reason = system_code == ERROR_DIRECTORY ? Variable(kTextNotFolder) : Utf8Of(DosErrorText(code));
      break;
  }
  // Access denied, write protection and a file in use are not offered for ignoring: the question
  // becomes a plain error message and the answer is false.
  if (kind == kFileErrorAsk && (code == DOSERR_PERMISSION || code == DOSERR_WRITE_PROTECTED || code == DOSERR_IN_USE)) {
    kind = kFileErrorFile;
  }
  const std::string shown_path = Utf8Of(path != nullptr ? path : "");
  switch (kind) {
    case kFileErrorAsk: {
      const T_String format = GetVariable(kTextFileError);
      return AskYesNoCancelFormat(&scan.app(), &format, shown_path.c_str(), reason.c_str(), system_code,
                                  Variable(kTextIgnoreQuestion).c_str());
    }
    case kFileErrorFile: {
      const T_String format = GetVariable(kTextFileError);
      // The same format serves the question and the plain message, so the place of the question is
      // filled with an empty text.
      ShowErrorFormatString(&scan.app(), &format, shown_path.c_str(), reason.c_str(), system_code, "");
      if (help_page != nullptr) OpenHttp(scan.app(), help_page);
      return false;
    }
    case kFileErrorFolder: {
      const T_String format = GetVariable(kTextFolderError);
      ShowErrorFormatString(&scan.app(), &format, shown_path.c_str(), reason.c_str(), system_code, "");
      return false;
    }
    default:
      return false;
  }
}

// Unlike ReportFileError this counts nothing and reads no last error: the caller supplies the
// system code, and the reason is always the file-in-use text.
bool AskRetryFileInUse(SetupApplication& app, const char* path, int32_t system_code) {
  const T_String format = GetVariable(kTextFileError);
  return AskOkCancelFormat(&app, &format, Utf8Of(path != nullptr ? path : "").c_str(), Variable(kTextFileInUse).c_str(),
                           system_code, "");
}

bool AskOnFileError(SetupScan& scan, const char* path) {
  if (scan.errors() < kAskedErrors) return ReportFileError(scan, kFileErrorAsk, path);
  // Counted all the same, so that the summary names every error.
  scan.CountError();
  ProtocolPrintWarn("", "Error ignored without asking: %#s\n", path != nullptr ? path : "");
  return true;
}

void ShowErrorSummary(SetupScan& scan) {
  T_String format = GetVariable(kTextErrorSummary);
  format.Append("\n\n");
  // The offer becomes part of the format string, so a percent sign in that text is subject to
  // formatting as well.
  format.AppendString(GetVariable(kTextSupportOffer));
  if (AskOkCancelFormat(&scan.app(), &format, scan.errors())) SendSupportReport(&scan.app());
}

void OpenHttp(SetupApplication& app, const char* address) {
  if (address == nullptr || *address == '\0') return;
  if (IsDryRun()) {
    ProtocolPrint("", "DRY: open %#s\n", address);
    return;
  }
  if (Switches().silent) {
    // An unattended run opens no window, a browser's neither.
    ProtocolPrint("", "Silent: not opened %#S\n", address);
    return;
  }
  ProtocolPrint("", "OpenHttp: %#S\n", address);
  const intptr_t answer =
      reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecute returns a value above 32 on success; smaller values are error codes, not handles.
  if (answer <= 32) ReportShellExecuteError(app, address, static_cast<int32_t>(answer));
}

// Writes a one-byte file named .configure, first creating its folder when the attribute query
// finds none.
bool MakeConfigureFile(SetupApplication& app) {
  const std::string folder = ExpandAnsi("%k90\\Korval\\%k89").c_str();
  if (IDL_GetAttributes(folder.c_str()) == -1) MakeFolderTree(folder.c_str());
  const std::string path = folder + "\\.configure";
  // The file is the install's work and goes with the uninstall; the folder
  // is not: every run's protocol collects there and outlives the product.
  AddUninstall(app, kRecordCopy, path.c_str());
  KeepFromPendingRemoval(path.c_str());
  const NotedFileWrite noted(path);
  if (!IDL_WriteWholeFile(path.c_str(), "@", 1)) {
    ProtocolPrintError("", "Cannot Create file %#s\n %s\n ", path.c_str(), IDL_IoErrText());
  }
  return true;
}

}  // namespace setup_ns
