// The support report: the setup's protocol, zipped, handed with a subject
// and a text to the user's mail program through Simple MAPI, which shows its
// compose dialog before anything leaves.
//
// The mailer lives for the rest of the run; each report opens a message and
// the mail link and closes both when sending ends, so a report can be
// repeated. Its attachment counter keeps counting across reports, so every
// temporary zip and every attachment name of a run is distinct.
#ifndef SETUP_SUPPORT_REPORT_H_
#define SETUP_SUPPORT_REPORT_H_

#include <cstdint>
#include <string>

#include "base/mail.h"
#include "setup/application.h"

namespace setup_ns {

// Where the mailer's lines go: a finished text.
using SupportLogHook = void (*)(const char* text);

// The protocol lines of the report on the channel "extroversion": level
// "i" and level "e".
void SupportLogInfo(const char* text);
void SupportLogError(const char* text);

class SupportMailer {
 public:
  static SupportMailer& Instance();

  SupportMailer(const SupportMailer&) = delete;
  SupportMailer& operator=(const SupportMailer&) = delete;

  // Null hooks drop the lines.
  void SetHooks(SupportLogHook info, SupportLogHook error) {
    info_ = info;
    error_ = error;
  }

  // Starts a new message (the mail link is made when there is none); false
  // when a message is open already or the mail library cannot be loaded.
  bool Begin();
  // False for an empty text or without an open message.
  bool SetSubject(const char* text);
  bool SetNoteText(const char* text);
  bool AddRecipient(const char* address);
  // Non-zero sends through the mail program's own dialog.
  bool SetDialog(bool dialog);
  // Attaches the file (made absolute against the current folder) under the
  // name; the counter counts it.
  bool AddAttachment(const char* path, const char* name);
  // Zips the file into the next temporary zip and attaches that under the
  // file's base name and the counter ("<base>-00.zip"); false, and nothing
  // attached, when the zip could not be written whole.
  bool AttachZipped(const char* path);
  // Sends the message (the support address and the subject "We have a
  // problem" stand in for missing ones), then releases it and the mail
  // link. True when sent, and when the user cancelled in the mail program.
  bool Send();
  // Hands "mail: [code] text, SysErr=..." to the error hook.
  void ReportError(int32_t code);

  // The temporary zip and the attachment name of the next attachment.
  std::string TemporaryZipPath() const;
  std::string AttachmentName(const char* path) const;
  int32_t AttachmentCount() const { return attachments_; }
  bool MessageOpen() const { return static_cast<bool>(message_); }

  // Hands a formatted line to a hook (the product's format engine).
  void Info(const char* format, ...);
  void Error(const char* format, ...);

 private:
  SupportMailer() = default;
  void Close();

  mail_ns::MapiLibraryHolder link_;
  T_ObjectHolder<mail_ns::MailMessage> message_;
  bool recipient_set_ = false;
  bool subject_set_ = false;
  int32_t attachments_ = 0;
  SupportLogHook info_ = nullptr;
  SupportLogHook error_ = nullptr;
};

// Writes `zip_path` with one deflated entry named after the file's name part
// and dated with its modification time, read in blocks of 4096 bytes. True
// only when every step, the closing of the zip included, succeeded.
bool ZipOneFile(const char* path, const char* zip_path);

// Closes the protocol's file so that it is complete (the writer opens it
// again for its next line) and attaches it zipped; false for a path of 2048
// characters or more.
bool AttachProtocolToSupportMail();

// The whole report: subject (variable 55), text (56), the mail program's
// dialog, the zipped protocol, the recipient (54), send; on a failure the
// error requester with text 144. True when the mail was handed over.
bool SendSupportReport(SetupApplication* app);

}  // namespace setup_ns

#endif  // SETUP_SUPPORT_REPORT_H_
