#include "setup/copy_job.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "base/doserror.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "base/version.h"
#include "setup/folder_copy.h"
#include "setup/product_key.h"
#include "setup/pending_removal.h"
#include "setup/requesters.h"
#include "setup/run_journal.h"
#include "setup/undo_records.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

constexpr int32_t kTextWriteProtectNotice = 149;

// Media and help files carry no version: the version check passes them on.
constexpr const char* kUnversionedExtensions[] = {".jpg", ".tif", ".gif", ".png", ".tga",
                                                  ".avi", ".asf", ".wmv", ".wav", ".chm"};


bool IsDryRun() { return VariableNumber(kVarDoModify) == 0; }

bool Exists(const char* path) { return IDL_GetAttributes(path) != -1; }

bool HasUnversionedExtension(const char* path) {
  const char* name = IDL_FilePart(path);
  const char* dot = strrchr(name, '.');
  if (dot == nullptr) return false;
  for (const char* extension : kUnversionedExtensions) {
    if (strcmp(dot, extension) == 0) return true;
  }
  return false;
}

struct FileFacts {
  bool exists = false;
  bool is_directory = false;
  uint64_t size = 0;
  int64_t time = 0;
  char shown_time[64] = "";
};

// One look at the file's attributes for all three: a copy of many files pays
// every call for each of them.
// Local seconds: shown as they are, without a further zone shift.
const char* ShownTime(int64_t time, char* shown, size_t size) {
  shown[0] = '\0';
  const __time64_t seconds = time;
  tm fields{};
  if (_gmtime64_s(&fields, &seconds) == 0) strftime(shown, size, "%d, %b %Y %H:%M:%S", &fields);
  return shown;
}

FileFacts FactsOf(const char* path) {
  FileFacts facts;
  facts.exists = IDL_FileSizeAndTime(path, &facts.size, &facts.time, &facts.is_directory);
  if (facts.exists) ShownTime(facts.time, facts.shown_time, sizeof(facts.shown_time));
  return facts;
}

}  // namespace

class CopyJob final : public SetupJob {
 public:
  CopyJob(SetupApplication& app, const char* title, const char* source, const char* destination, uint32_t flags,
          const char* pattern, int32_t weight)
      : app_(app),
        title_(title ? title : ""),
        source_(source ? source : ""),
        destination_(destination ? destination : ""),
        pattern_(pattern ? pattern : ""),
        flags_(flags),
        run_flags_(flags),
        weight_(weight) {}

  void Title(T_String* out) override;
  bool Run(JobProgress& progress) override;
  int32_t Weight() override { return weight_; }

  bool CopyFile(const char* source, const char* destination);
  void RecordCopied(const char* path);
  // What this job makes below `mark`, the install folder's stand-in.
  void MeasureBelow(const std::string& mark, InstallDepth* depth) const;

 private:
  bool CopyTree(JobProgress& progress);
  bool MakeDestination();
  // The copy itself with its retries; false when it finally failed.
  bool CopyWithRetries(const char* source, const char* destination);
  // The copy of a file that the destination does not hold yet; false when
  // it did not come about, *result the rule's answer when it did.
  bool CopyNewFile(const char* source, const char* destination, bool* result);

  SetupApplication& app_;
  std::string title_;
  std::string source_;
  std::string destination_;
  std::string pattern_;
  // As configured; a run works on its own copy, so a second run (the
  // processing page repeats a failed list) records as the first did.
  uint32_t flags_;
  uint32_t run_flags_;
  int32_t weight_;
};

namespace {

// The copy pass with the job's per-file rule.
class JobCopyScan final : public CopyScan {
 public:
  JobCopyScan(SetupApplication& app, JobProgress& progress, const ScanPatterns& patterns, CopyJob& job)
      : CopyScan(app, progress, patterns), job_(job) {}
  bool CopyOneFile(const char* source, const char* target) override { return job_.CopyFile(source, target); }

 private:
  CopyJob& job_;
};

}  // namespace

void CopyJob::Title(T_String* out) {
  *out = ExpandVariables(title_.c_str());
  if (!destination_.empty()) {
    out->Append("\n\t");
    out->AppendString(ExpandVariables(destination_.c_str()));
  }
}

bool CopyJob::Run(JobProgress& progress) {
  run_flags_ = flags_;
  if (!source_.empty() && !destination_.empty()) return CopyTree(progress);
  if (!destination_.empty()) return MakeDestination();
  return true;
}

bool CopyJob::MakeDestination() {
  if ((run_flags_ & kCopyTree) == 0) return false;
  const std::string folder = ExpandAnsi(destination_.c_str()).c_str();
  if (IsDryRun()) {
    // A dry run changes nothing on the machine.
    ProtocolPrintWarn("", "DRY MkDir %#s\n", folder.c_str());
    return true;
  }
  if (!MakeFolderTree(folder.c_str())) {
    ProtocolPrintError("", "MkDir %#S: %s", folder.c_str(), FolderErrorText().c_str());
    return false;
  }
  ProtocolPrint("", "\nMkDir %#s\n", folder.c_str());
  return true;
}

bool CopyJob::CopyTree(JobProgress& progress) {
  const std::string source = ExpandAnsi(source_.c_str()).c_str();
  const std::string destination = ExpandAnsi(destination_.c_str()).c_str();
  const std::string pattern = ExpandAnsi(pattern_.c_str()).c_str();
  ProtocolTimeStamp();
  ProtocolPrint("",
                "\n++++++++++++ COPY ++++++++++++++++++\nSrc: %#s\nDst: %#s\nPat: %#s\nFlg: %#x\n"
                "......................................\n",
                ExpandVariables(source_.c_str()).c_str(), ExpandVariables(destination_.c_str()).c_str(),
                ExpandVariables(pattern_.c_str()).c_str(), run_flags_);
  // The job's records go out in batches: a tree of many files would read and
  // write its whole list for each of them.
  const UninstallRecordBatch records;
  ScanPatterns patterns;
  patterns.include = pattern;
  JobCopyScan scan(app_, progress, patterns, *this);
  bool result;
  if (run_flags_ & kCopyTree) {
    const int32_t attributes = IDL_GetAttributes(source.c_str());
    if (attributes != -1 && (attributes & IDL_ATTR_DIRECTORY) && !Exists(destination.c_str())) {
      RecordCopied(destination.c_str());
    }
    result = CopyFolderTree(scan, progress, source.c_str(), destination.c_str());
  } else {
    result = CopyFile(source.c_str(), destination.c_str());
    if (!result) ReportFileError(scan, kFileErrorFile, destination.c_str());
  }
  ProtocolTimeStamp();
  ProtocolPrint("", "\nCOPY --> Result: %s\n--------------------------------------\n\n", result ? "TRUE" : "FALSE");
  if (scan.errors() != 0) ShowErrorSummary(scan);
  return result;
}

bool CopyJob::CopyFile(const char* source, const char* destination) {
  // Also a file found up to date is installed: the next restart must not
  // take it.
  if (!IsDryRun()) KeepFromPendingRemoval(destination);
  const char* name = IDL_FilePart(destination);
  const bool version_check = (run_flags_ & kCopyVersionCheck) != 0;
  bool date_check = (run_flags_ & kCopyDateCheck) != 0;
  // With the date check behind the version check, a file that is not at
  // the destination yet is copied whatever its version says: the version
  // can be read on the way, and the copy's own making of the file tells
  // whether it was there.
  bool result = false;
  if (version_check && date_check && (run_flags_ & kCopyReplaceOnly) == 0 && !HasUnversionedExtension(destination) &&
      !IsDryRun() && CopyNewFile(source, destination, &result)) {
    return result;
  }
  if (version_check) {
    if (HasUnversionedExtension(destination)) {
      // With the date check the file goes by its time, else it is copied.
    } else {
      T_Version source_version{};
      T_Version destination_version{};
      // The version and its text from one reading of the source.
      char text[256];
      if (IDL_ReadVersionText(source, &source_version, text, sizeof(text))) {
        const uint64_t size = FactsOf(source).size;
        ProtocolPrint("", "Source %#s [%LD Bytes] V%d.%d.%d", name, size, source_version.version,
                      source_version.revision, source_version.build);
        if (text[0] != '\0') {
          ProtocolPrint("", " :: %s\n", text);
        } else {
          ProtocolPrint("", "\n");
        }
        if (IDL_ReadVersion(destination, &destination_version)) {
          ProtocolPrint("", "Destination V%d.%d.%d\n", destination_version.version, destination_version.revision,
                        destination_version.build);
          if (destination_version.Compare(source_version) > 0) {
            ProtocolPrint("", "Skip %s - is up to date\n", name);
            return true;
          }
        }
        date_check = false;
      } else if (!date_check) {
        if (Exists(source)) {
          ProtocolPrintError("", "Missing Version-ID into %#s\n", source);
        } else {
          ProtocolPrintError("", "Missing Source-File %#s\n", source);
        }
        return false;
      }
    }
  }
  const FileFacts target = FactsOf(destination);
  if (target.is_directory) {
    // A folder is no older or newer copy of the file, and the file cannot
    // go where it stands: neither up to date nor to be skipped.
    ProtocolPrintError("", "Not a file: %#s is a folder\n", destination);
    IDL_SetIoErr(IDL_ERROR_DIRECTORY_NOT_SUPPORTED);
    return false;
  }
  if (date_check) {
    const FileFacts facts = FactsOf(source);
    ProtocolPrint("", "Source %#s [%LD Bytes, %s]\n", name, facts.size, facts.shown_time);
    if (target.exists && target.time >= facts.time) {
      ProtocolPrint("", "Skip %s [%LD Bytes, %s] - is up to date\n", name, target.size, target.shown_time);
      return true;
    }
    if (target.exists) ProtocolPrint("", "Destination [%LD Bytes, %s]\n", target.size, target.shown_time);
  }
  if ((run_flags_ & kCopyNeverOverwrite) && target.exists) {
    ProtocolPrint("", "File %s [%LD Bytes, %s] is already exists - skip overwrite\n", name, target.size,
                  target.shown_time);
    return true;
  }
  if ((run_flags_ & kCopyReplaceOnly) && !target.exists) return true;

  if (IsDryRun()) {
    ProtocolPrintWarn("", target.exists ? "DRY Overwrite %s\n" : "DRY Copy %s\n", name);
    RecordCopied(destination);
    return true;
  }
  ProtocolPrint("", target.exists ? "Overwrite %s\n" : "Copy %s\n", name);
  bool kept = false;
  if ((run_flags_ & kCopyKeepUndo) && VariableNumber(kVarKeepUndo) != 0) {
    kept = KeepUndoRecord(app_, source, destination);
  }
  {
    const NotedFileWrite noted(destination);
    if (!CopyWithRetries(source, destination)) return false;
  }
  // A kept file is restored at uninstall instead of deleted: only its own
  // record is left out, the job's other files are recorded as usual.
  if (!kept) RecordCopied(destination);
  return true;
}

bool CopyJob::CopyNewFile(const char* source, const char* destination, bool* result) {
  T_Version version{};
  char text[256];
  T_CopiedSource facts{false, &version, text, sizeof(text), 0};
  // A destination that is there is the usual course's (a folder too).
  if (IDL_GetAttributes(destination) != -1) return false;
  // Noted before the file can appear: a run killed once it is there is
  // taken back with it.
  const NotedFileWrite noted(destination);
  const int64_t copied = IDL_CopyFileReadingVersion(source, destination, IDL_COPY_NEW_ONLY, &facts);
  if (copied < 0) {
    // The copy leaves the destination as it was: one that appeared since
    // (whatever the system calls it), or that could not be made, is the
    // usual course's.
    const uint32_t win32 = IDL_LastWin32Error();
    const int32_t attributes = IDL_GetAttributes(destination);
    if (win32 == ERROR_FILE_EXISTS || attributes == -1 || (attributes & IDL_ATTR_DIRECTORY) != 0) return false;
    ProtocolPrintError("", "Win32Err=%d\n", static_cast<int32_t>(win32));
    IDL_SetIoErr(win32);
    *result = false;
    return true;
  }
  const char* name = IDL_FilePart(destination);
  // The lines as the rule writes them for a file the destination lacks, in
  // one write.
  T_String lines;
  if (facts.has_version) {
    lines.Format("Source %#s [%LD Bytes] V%d.%d.%d", name, static_cast<uint64_t>(copied), version.version,
                 version.revision, version.build);
    if (text[0] != '\0') {
      lines.AppendFormat(" :: %s\n", text);
    } else {
      lines.Append("\n");
    }
  } else {
    char shown_time[64];
    lines.Format("Source %#s [%LD Bytes, %s]\n", name, static_cast<uint64_t>(copied),
                 ShownTime(facts.time, shown_time, sizeof(shown_time)));
  }
  lines.AppendFormat("Copy %s", name);
  // The format's own line end tells the protocol the line is complete.
  ProtocolPrint("", "%s\n", lines.c_str());
  RecordCopied(destination);
  *result = true;
  return true;
}

bool CopyJob::CopyWithRetries(const char* source, const char* destination) {
  if (IDL_CopyFile(source, destination, 0) >= 0) return true;
  std::string folder = destination;
  folder.resize(static_cast<size_t>(IDL_PathPart(destination) - destination));
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  if (!folder.empty() && !Exists(folder.c_str())) {
    ProtocolPrint("", "\nMkDir %#s\n", folder.c_str());
    if (!MakeFolderTree(folder.c_str())) {
      ProtocolPrintError("", "MkDir %#S: %s", folder.c_str(), FolderErrorText().c_str());
      return false;
    }
  }
  if (IDL_CopyFile(source, destination, 0) >= 0) return true;
  // A failed copy leaves no destination that was not there: the look at
  // it must not take the copy's error for its own.
  const uint32_t failed = IDL_LastWin32Error();
  const int failed_dos = IDL_IoErr();
  const int32_t attributes = IDL_GetAttributes(destination);
  IDL_SetIoErr(failed);
  errno = failed_dos;
  if (failed == ERROR_ACCESS_DENIED && attributes != -1 &&
      ((attributes & IDL_ATTR_WRITABLE) == 0 || (attributes & IDL_ATTR_HIDDEN) != 0)) {
    ProtocolPrint("", "is write protected\n");
    if (app_.FirstWriteProtectNotice()) ShowErrorVariable(&app_, GetVariable(kTextWriteProtectNotice));
    IDL_SetAttributes(destination, IDL_ATTR_WRITABLE | IDL_ATTR_HIDDEN, IDL_ATTR_WRITABLE);
    if (IDL_CopyFile(source, destination, 0) >= 0) return true;
  }
  const uint32_t win32 = IDL_LastWin32Error();
  const int dos = IDL_IoErr();
  ProtocolPrintError("", "Win32Err=%d\n", static_cast<int32_t>(win32));
  // The caller reports the failure by this error.
  IDL_SetIoErr(win32);
  errno = dos;
  return false;
}

void CopyJob::RecordCopied(const char* path) {
  if ((run_flags_ & (kCopyRecord | kCopyRecordFirst)) == 0) return;
  if (IsDryRun()) {
    ProtocolPrint("", "DRY AddUninstall 'copy' <- %#s\n", path);
  } else {
    AddUninstall(app_, kRecordCopy, path);
  }
  if (run_flags_ & kCopyRecordFirst) run_flags_ &= ~(kCopyRecord | kCopyRecordFirst);
}

namespace {

size_t Utf16Length(const std::string& path) {
  if (path.empty()) return 0;
  const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), static_cast<int>(path.size()), nullptr, 0);
  return length > 0 ? static_cast<size_t>(length) : path.size();
}

void Deeper(size_t* longest, const std::string& relative) { *longest = std::max(*longest, Utf16Length(relative)); }

// The folders and the files a tree copy makes of `source`, below `relative`.
void MeasureTree(const std::string& source, const std::string& relative, const ScanPatterns& patterns,
                 InstallDepth* depth) {
  ForEachEntryOf(source, [&](const std::string& entry) {
    const std::string below = JoinPath(relative, IDL_FilePart(entry.c_str()));
    const DWORD attributes = AttributesAnyLength(entry);
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      Deeper(&depth->folder, below);
      MeasureTree(entry, below, patterns, depth);
    } else if (patterns.Accepts(IDL_FilePart(entry.c_str()))) {
      Deeper(&depth->file, below);
    }
  });
}

// Variable 19 holds the mark while the jobs' destinations are expanded;
// text, code page and given mark come back afterwards.
class InstallFolderStandIn {
 public:
  explicit InstallFolderStandIn(const char* mark)
      : had_text_(VariableText(kVarDstEnterAppPath) != nullptr),
        text_(had_text_ ? VariableText(kVarDstEnterAppPath) : ""),
        code_page_(VariableCodePage(kVarDstEnterAppPath)),
        given_(IsVariableGiven(kVarDstEnterAppPath)) {
    SetVariableText(kVarDstEnterAppPath, mark, kCodePageSystem);
  }
  ~InstallFolderStandIn() {
    SetVariableText(kVarDstEnterAppPath, had_text_ ? text_.c_str() : nullptr, code_page_);
    MarkVariableGiven(kVarDstEnterAppPath, given_);
  }
  InstallFolderStandIn(const InstallFolderStandIn&) = delete;
  InstallFolderStandIn& operator=(const InstallFolderStandIn&) = delete;

 private:
  bool had_text_;
  std::string text_;
  CodePageSelector code_page_;
  bool given_;
};

}  // namespace

void CopyJob::MeasureBelow(const std::string& mark, InstallDepth* depth) const {
  const std::string destination = ExpandAnsi(destination_.c_str()).c_str();
  if (destination.compare(0, mark.size(), mark) != 0) return;
  std::string relative = destination.substr(mark.size());
  if (!relative.empty() && relative[0] != '\\' && relative[0] != '/') return;
  while (!relative.empty() && (relative[0] == '\\' || relative[0] == '/')) relative.erase(0, 1);
  while (!relative.empty() && (relative.back() == '\\' || relative.back() == '/')) relative.pop_back();
  if (source_.empty() || (flags_ & kCopyTree) == 0) {
    // Only a folder made, or one file copied to the destination's path.
    if (!source_.empty()) Deeper(&depth->file, relative);
    else if (flags_ & kCopyTree) Deeper(&depth->folder, relative);
    return;
  }
  Deeper(&depth->folder, relative);
  const std::string source = ExpandAnsi(source_.c_str()).c_str();
  ScanPatterns patterns;
  patterns.include = ExpandAnsi(pattern_.c_str()).c_str();
  const DWORD attributes = AttributesAnyLength(source);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    MeasureTree(source, relative, patterns, depth);
}

InstallDepth MeasureInstallDepth(SetupApplication& app) {
  // No path holds "<" or ">": a destination that expands to the mark lies
  // in the install folder.
  static const char kMark[] = "<install folder>";
  InstallFolderStandIn stand_in(kMark);
  InstallDepth depth;
  const int32_t count = CountJobs();
  for (int32_t index = 0; index < count; ++index) {
    if (auto* job = dynamic_cast<const CopyJob*>(GetJob(app, index))) job->MeasureBelow(kMark, &depth);
  }
  return depth;
}

SetupJobHolder NewCopyJob(SetupApplication& app, const char* title, const char* source, const char* destination,
                          uint32_t flags, const char* pattern, int32_t weight) {
  return SetupJobHolder(new CopyJob(app, title, source, destination, flags, pattern, weight));
}

bool CopyFileWithVersionCheck(SetupJob& job, const char* source, const char* destination) {
  return static_cast<CopyJob&>(job).CopyFile(source, destination);
}

}  // namespace setup_ns
