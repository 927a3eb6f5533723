// Text parts and entries (attachments, recipients, people) of messages.
#include "base/env.h"
#include "base/mail.h"
#include "base/string.h"
#include "mail_internal.h"

namespace mail_ns {
namespace {

// True when the string holds the text (null stays null).
bool Holds(const T_String& string, const char* text) { return !text || string_text(string); }

// A pooled text part. The string copy can fail separately from the object, so NewText has to call
// Complete before it hands the part out.
class MailText : public T_MailText {
 public:
  explicit MailText(const char* text) : text_(text) {}
  void dispose() override { DisposePooled(this); }
  void Clone(MailTextHolder& out) override { NewText(out, Text()); }
  const char* Text() override { return string_text(text_); }

  bool Complete(const char* text) const { return Holds(text_, text); }

 private:
  T_String text_;
};

// A pair of texts whose meaning depends on the factory: file path and display name for an
// attachment, null and address for a recipient, display name and address for a person read from a
// message.
class MailEntry : public T_MailEntry {
 public:
  MailEntry(const char* path, const char* name) : path_(path), name_(name) {}
  void dispose() override { DisposePooled(this); }
  void Clone(MailEntryHolder& out) override { NewMailEntry(out, Path(), Name()); }
  const char* Path() override { return string_text(path_); }
  const char* Name() override { return string_text(name_); }

  // A null argument counts as held, so for a recipient, whose path is null, the name alone
  // decides.
  bool Complete(const char* path, const char* name) const { return Holds(path_, path) && Holds(name_, name); }

 private:
  T_String path_;
  T_String name_;
};

}  // namespace

// Leaves out empty when either the object or its copy of the text cannot be made. The text must
// not be borrowed from the part that out holds, since that part is released first.
void NewText(MailTextHolder& out, const char* text) {
  out.Release();
  MailText* made = NewPooled<MailText>(text);
  if (made && !made->Complete(text)) {
    // The object exists but its text was lost; it goes back through dispose, because it came from
    // the pool.
    made->dispose();
    made = nullptr;
  }
  out = MailTextHolder(made);
}

void NewMailEntry(MailEntryHolder& out, const char* path, const char* name) {
  out.Release();
  MailEntry* made = NewPooled<MailEntry>(path, name);
  if (made && !made->Complete(path, name)) {
    made->dispose();
    made = nullptr;
  }
  out = MailEntryHolder(made);
}

// Stores the canonical path, so "c:/temp//logs/./a.zip" becomes "c:\temp\logs\.\a.zip". A null
// path or one that cannot be converted leaves out empty.
void NewAttachment(MailEntryHolder& out, const char* path, const char* name) {
  char canonical[2048];
  if (!path || !IDL_CanonicalPath(path, canonical, sizeof(canonical))) {
    out.Release();
    return;
  }
  NewMailEntry(out, canonical, name);
}

void NewRecipient(MailEntryHolder& out, const char* address) { NewMailEntry(out, nullptr, address); }

// These wrappers give the members a plain function signature, which lets the reader pass the
// target list as a function pointer.
void MessageAddNoteText(MailMessage* message, MailTextHolder& text) { message->AddNoteText(text); }
void MessageAddSubject(MailMessage* message, MailTextHolder& text) { message->AddSubject(text); }
void MessageAddAttachment(MailMessage* message, MailEntryHolder& entry) { message->AddAttachment(entry); }
void MessageAddTo(MailMessage* message, MailEntryHolder& entry) { message->AddTo(entry); }
void MessageAddCc(MailMessage* message, MailEntryHolder& entry) { message->AddCc(entry); }
void MessageAddBcc(MailMessage* message, MailEntryHolder& entry) { message->AddBcc(entry); }
void MessageSetOriginator(MailMessage* message, MailEntryHolder& entry) { message->SetOriginator(entry); }

}  // namespace mail_ns
