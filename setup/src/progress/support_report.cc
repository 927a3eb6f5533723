/*
 * Mails the setup's own protocol to support as a zip, through the user's mail program.
 * SendSupportReport opens a message with Begin, fills in the texts, has the protocol zipped and
 * attached, and hands it over with Send, which also ends the message. The steps share one
 * SupportMailer: the setters refuse to work without an open message, and a running attachment
 * number names both the temporary zip and the attachment. Errors of the mail layer arrive as
 * exceptions, which the mailer's methods turn into a log line and a false result.
 */
#include "setup/support_report.h"

#include <windows.h>

#include <cstdarg>
#include <cstring>

#include "base/doserror.h"
#include "base/env.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "base/string.h"
#include "gui/module.h"
#include "setup/build_settings.h"
#include "setup/requesters.h"
#include "setup/run_files.h"
#include "setup/variables.h"
// minizip: the zip writer first, its Win32 file layer needs its types.
#include "zip.h"
// clang-format off
#include "iowin32.h"
// clang-format on

namespace setup_ns {
namespace {

constexpr char kChannel[] = "extroversion";
// Shared limit for the temporary folder, the full attachment path and the protocol's path, the
// closing zero included.
constexpr size_t kPathSize = 2048;
// The protocol's base name in an attachment name.
constexpr size_t kBaseNameChars = 239;
constexpr DWORD kZipBlock = 4096;
constexpr char kFallbackSubject[] = "We have a problem";
constexpr int32_t kTextMailError = 144;


// Null and "" are treated alike, so a missing setup text and an empty one take the same way.
bool Empty(const char* text) { return text == nullptr || *text == '\0'; }

// Without a hook nothing is formatted. The argument list is used up here, so the caller may just
// end it.
void HandTo(SupportLogHook hook, const char* format, va_list args) {
  if (hook == nullptr) return;
  T_String text;
  text.VFormat(format, args);
  hook(text.c_str());
}

// The file's modification time as the zip's local date.
zip_fileinfo EntryInfo(HANDLE file) {
  // Starts as zeros and stays so if one of the time calls fails; the file is then zipped without a
  // date, which is no reason to stop.
  zip_fileinfo info = {};
  FILETIME written;
  FILETIME local;
  SYSTEMTIME time;
  if (GetFileTime(file, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local) &&
      FileTimeToSystemTime(&local, &time)) {
    info.tmz_date.tm_sec = time.wSecond;
    info.tmz_date.tm_min = time.wMinute;
    info.tmz_date.tm_hour = time.wHour;
    info.tmz_date.tm_mday = time.wDay;
    // SYSTEMTIME counts months from 1 and the zip from 0, so March goes in as 2. The year stays
    // whole, such as 2024.
    info.tmz_date.tm_mon = time.wMonth - 1;
    info.tmz_date.tm_year = time.wYear;
  }
  return info;
}

}  // namespace

// The text is already formatted. Passing it through "%s" keeps a percent sign in a path from being
// read as a format.
void SupportLogInfo(const char* text) { ProtocolPrintInit(kChannel, "%s", text); }

void SupportLogError(const char* text) { ProtocolPrintError(kChannel, "%s", text); }

// One object for the whole process, so that the attachment number goes on counting from one report
// to the next.
SupportMailer& SupportMailer::Instance() {
  static SupportMailer mailer;
  return mailer;
}

void SupportMailer::Info(const char* format, ...) {
  va_list args;
  va_start(args, format);
  HandTo(info_, format, args);
  va_end(args);
}

void SupportMailer::Error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  HandTo(error_, format, args);
  va_end(args);
}

void SupportMailer::ReportError(int32_t code) {
  // Read before anything else, since formatting and logging may change the thread's last error.
  const DWORD system_error = GetLastError();
  Error("mail: [%d] %.800s, SysErr=%d [%#x]\n", code, MailErrorText(code), static_cast<int32_t>(system_error),
        static_cast<uint32_t>(system_error));
}

// The message goes before the library link it was made from. The attachment number is kept on
// purpose of later names: a new message must not reuse the zip name of an earlier one.
void SupportMailer::Close() {
  message_.Release();
  link_.Release();
  recipient_set_ = false;
  subject_set_ = false;
}

// Allows one message at a time: a second Begin before Send or Close returns false and leaves the
// open message alone. The two failures found here are thrown as mail errors, so that they are
// logged in the same place as those from the library.
bool SupportMailer::Begin() {
  Info("mail: begin\n");
  if (message_) return false;
  try {
    if (!link_) {
      mail_ns::NewMapiLibrary(link_);
      if (!link_) ThrowMailError(mail_ns::mail_error_cannot_open_library);
    }
    link_->NewMessage(message_);
    if (!message_) ThrowMailError(mail_ns::mail_error_no_memory);
  } catch (mail_error_type error) {
    ReportError(error);
    return false;
  }
  recipient_set_ = false;
  subject_set_ = false;
  return true;
}

bool SupportMailer::SetSubject(const char* text) {
  if (Empty(text) || !message_) return false;
  try {
    mail_ns::MailTextHolder subject;
    mail_ns::NewText(subject, text);
    message_->AddSubject(subject);
  } catch (mail_error_type error) {
    ReportError(error);
    return false;
  }
  // Set only after the library took the subject; if it failed, Send still puts in the fallback.
  subject_set_ = true;
  return true;
}

bool SupportMailer::SetNoteText(const char* text) {
  if (Empty(text) || !message_) return false;
  try {
    mail_ns::MailTextHolder note;
    mail_ns::NewText(note, text);
    message_->AddNoteText(note);
  } catch (mail_error_type error) {
    ReportError(error);
    return false;
  }
  return true;
}

bool SupportMailer::AddRecipient(const char* address) {
  if (Empty(address) || !message_) return false;
  try {
    mail_ns::MailEntryHolder recipient;
    mail_ns::NewRecipient(recipient, address);
    message_->AddTo(recipient);
  } catch (mail_error_type error) {
    ReportError(error);
    return false;
  }
  // As with the subject, a refused address leaves the flag clear and Send adds the default
  // recipient.
  recipient_set_ = true;
  return true;
}

bool SupportMailer::SetDialog(bool dialog) { return message_ && message_->SetOption(1, dialog ? 1 : 0); }

bool SupportMailer::AddAttachment(const char* path, const char* name) {
  if (Empty(path) || !message_) return false;
  char full[kPathSize];
  const DWORD length = GetFullPathNameA(path, sizeof(full), full, nullptr);
  // For a buffer that is too small the call returns the size it needs, so a length of 2048 or more
  // means that full was not filled.
  if (length == 0 || length >= sizeof(full)) return false;
  try {
    mail_ns::MailEntryHolder attachment;
    mail_ns::NewAttachment(attachment, full, name);
    message_->AddAttachment(attachment);
  } catch (mail_error_type error) {
    ReportError(error);
    return false;
  }
  // Counted only on success. A failed attachment leaves the number free for the next one.
  ++attachments_;
  return true;
}

// The name is put straight behind the folder, which must therefore end in a separator. With
// attachments_ = 3 it ends in "-tmp-extroversion-a3.zip"; without a temporary folder the path is
// relative to the current directory.
std::string SupportMailer::TemporaryZipPath() const {
  char folder[kPathSize] = "";
  if (IDL_TempDir(folder, sizeof(folder)) == nullptr) folder[0] = '\0';
  T_String path(folder, kCodePageSystem);
  path.AppendFormat("-tmp-extroversion-a%d.zip", attachments_);
  return path.c_str();
}

// With attachments_ = 0, "mirelanta-protocol.txt" becomes "mirelanta-protocol-00.zip". Just the
// last extension is dropped. A base of 239 characters plus the seven of "-00.zip" gives at most
// 246 while the number has two digits.
std::string SupportMailer::AttachmentName(const char* path) const {
  std::string base = IDL_FilePart(path != nullptr ? path : "");
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  if (base.size() > kBaseNameChars) base.resize(kBaseNameChars);
  T_String name(base.c_str(), kCodePageSystem);
  name.AppendFormat("-%02d.zip", attachments_);
  return name.c_str();
}

bool SupportMailer::AttachZipped(const char* path) {
  const std::string zip_path = TemporaryZipPath();
  // The zip is needed only until the mail program has taken it.
  NoteRunFile(zip_path);
  if (!ZipOneFile(path, zip_path.c_str())) return false;
  return AddAttachment(zip_path.c_str(), AttachmentName(path).c_str());
}

// Closes the message on success and on a mail error alike, so a new Begin can follow. Recipient
// and subject are filled in here if none was accepted before.
bool SupportMailer::Send() {
  Info("mail: build ... ");
  if (!message_) return false;
  try {
    if (!recipient_set_) AddRecipient(MIRELANTA_SETUP_SUPPORT_MAIL);
    if (!subject_set_) SetSubject(kFallbackSubject);
    Info("send ...");
    message_->Send();
  } catch (mail_error_type error) {
    ReportError(error);
    Close();
    Info("fail\n");
    // The user closed the mail program's dialog: that is an answer, not an
    // error to show.
    return error == mail_ns::mail_error_user_abort;
  }
  Close();
  Info("done\n");
  return true;
}

// Returns true only if opening, reading, writing and both closing steps worked. A failure after
// the zip was opened still runs through zipClose, so the zip does not stay open.
bool ZipOneFile(const char* path, const char* zip_path) {
  SupportMailer& mailer = SupportMailer::Instance();
  mailer.Info("Zip %#s -> %#s\n", path, zip_path);
  // The wide sharing lets a file be read that another handle still holds open for writing.
  T_FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    IDL_SetIoErrFromLastError();
    mailer.Error("Error in opening %s for reading: %s\n", path, IDL_IoErrText());
    return false;
  }
  zlib_filefunc_def functions;
  fill_win32_filefunc(&functions);
  zipFile zip = zipOpen2(zip_path, APPEND_STATUS_CREATE, nullptr, &functions);
  if (zip == nullptr) {
    IDL_SetIoErrFromLastError();
    mailer.Error("Error in creating %s: %s\n", zip_path, IDL_IoErrText());
    return false;
  }
  const zip_fileinfo info = EntryInfo(file.get());
  // The entry gets the bare file name, so the folders of the user's machine do not go into the
  // zip.
  bool whole = zipOpenNewFileInZip(zip, IDL_FilePart(path), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION) == ZIP_OK;
  if (!whole) {
    IDL_SetIoErrFromLastError();
    mailer.Error("Error in opening %s in zip: %s\n\n", path, IDL_IoErrText());
  } else {
    char block[kZipBlock];
    for (;;) {
      DWORD read = 0;
      if (!ReadFile(file.get(), block, sizeof(block), &read, nullptr)) {
        IDL_SetIoErrFromLastError();
        mailer.Error("EOF: %s\n", IDL_IoErrText());
        whole = false;
        break;
      }
      // A successful read of 0 bytes is the end of the file. 20000 bytes take four full blocks of
      // 4096, one of 3616 and then this empty read.
      if (read == 0) break;
      if (zipWriteInFileInZip(zip, block, read) != ZIP_OK) {
        IDL_SetIoErrFromLastError();
        mailer.Error("Error in writing %s in the zip: %s\n", path, IDL_IoErrText());
        whole = false;
        break;
      }
    }
    if (zipCloseFileInZip(zip) != ZIP_OK) {
      IDL_SetIoErrFromLastError();
      mailer.Error("Error in closing %s: %s\n", path, IDL_IoErrText());
      whole = false;
    }
  }
  if (zipClose(zip, nullptr) != ZIP_OK) {
    IDL_SetIoErrFromLastError();
    mailer.Error("Error in closing %s: %s\n", zip_path, IDL_IoErrText());
    whole = false;
  }
  // A zip cut by a failed read or write must not be attached as if whole.
  return whole;
}

bool AttachProtocolToSupportMail() {
  T_Protocol* protocol = TheProtocol();
  ProtocolCloseFile(protocol);
  // AddAttachment and the other path buffers hold 2048 characters, so a longer path is turned down
  // before any zipping.
  if (strlen(protocol->path) >= kPathSize) return false;
  return SupportMailer::Instance().AttachZipped(protocol->path);
}

// Returns true also when the user cancels in the mail program, so no error box follows. If Begin
// fails, the box is shown without any attempt to send.
bool SendSupportReport(SetupApplication* app) {
  intui_gui::SetWideText(true);
  SupportMailer& mailer = SupportMailer::Instance();
  mailer.SetHooks(SupportLogInfo, SupportLogError);
  bool sent = false;
  if (mailer.Begin()) {
    // Simple MAPI's narrow calls take texts in the system code page.
    mailer.SetSubject(GetVariableAnsi(kVarSupportSubject).c_str());
    mailer.SetNoteText(GetVariableAnsi(kVarSupportText).c_str());
    mailer.SetDialog(true);
    // The result is ignored: a report without its protocol is still sent.
    AttachProtocolToSupportMail();
    mailer.AddRecipient(GetVariableAnsi(kVarSupportMail).c_str());
    sent = mailer.Send();
  }
  if (!sent) ShowErrorVariable(app, GetVariable(kTextMailError));
  return sent;
}

}  // namespace setup_ns
