// Mail through Simple MAPI.
//
// "MAPI32.DLL" is loaded at run time and its entry points bound by name; the
// library logs on to the user's default mail profile when an operation first
// needs a session, builds messages from text, attachment and recipient
// objects, sends them (optionally through the mail client's own dialog) and
// walks and reads the messages of the inbox.
//
// Every object lives in the deliverable's simple block pool and is handed
// out in a T_ObjectHolder; an empty holder from a factory means failure.
// Objects given to an adding operation are taken over (they stay with the
// caller only when the list could not grow). Messages and readers keep a
// pointer to their library and must be disposed before it.
//
// Every Simple MAPI failure of logon, send, find and read is thrown as a
// plain mail_error_type value.
#ifndef BASE_MAIL_H
#define BASE_MAIL_H

#include <windows.h>

#include <cstdint>

#include "base/objectholder.h"

namespace mail_ns {

enum mail_error_type : int32_t {
  mail_error_none = 0,
  mail_error_unspecified = 1,
  mail_error_no_memory = 2,
  mail_error_cannot_open_library = 3,  // thrown by callers when NewMapiLibrary fails
  mail_error_not_supported = 4,
  mail_error_attachment_not_found = 5,
  mail_error_attachment_open_failure = 6,
  mail_error_bad_recipient_type = 7,
  mail_error_invalid_recipients = 8,
  mail_error_text_too_large = 9,
  mail_error_too_many_files = 10,
  mail_error_too_many_recipients = 11,
  mail_error_unknown_recipient = 12,
  mail_error_user_abort = 13,
  mail_error_logon_failure = 15,
  mail_error_disk_full = 16,
  mail_error_access_denied = 17,
  mail_error_too_many_sessions = 18,
  mail_error_attachment_write_failure = 19,
  mail_error_no_messages = 20,
  mail_error_invalid_message = 21,
  mail_error_ambiguous_recipient = 22,
  mail_error_message_in_use = 23,
};

// A text part of a message (note text or subject).
class T_MailText {
 public:
  virtual ~T_MailText() {}
  virtual void dispose() = 0;
  virtual void Clone(T_ObjectHolder<T_MailText>& out) = 0;
  // Null when there is none.
  virtual const char* Text() = 0;
};

// An attachment (the file's path and its display name), a recipient made
// by NewRecipient (no path, the name or address as Name) or a person read
// from a message (the display name as Path, the address as Name).
class T_MailEntry {
 public:
  virtual ~T_MailEntry() {}
  virtual void dispose() = 0;
  virtual void Clone(T_ObjectHolder<T_MailEntry>& out) = 0;
  virtual const char* Path() = 0;
  virtual const char* Name() = 0;
};

using MailTextHolder = T_ObjectHolder<T_MailText>;
using MailEntryHolder = T_ObjectHolder<T_MailEntry>;

class MailMessage {
 public:
  virtual ~MailMessage() {}
  virtual void dispose() = 0;
  // The same library and a clone of every element of the six lists; no
  // originator and no options.
  virtual void Clone(T_ObjectHolder<MailMessage>& out) = 0;
  // Sends the message (logging on when needed). The current folder is the
  // same afterwards, whatever the mail client did.
  virtual void Send() = 0;
  // Only index 1 is kept: non-zero sends through the mail client's dialog.
  // False for any other index.
  virtual bool SetOption(int32_t index, int32_t value) = 0;
  // The value of index 1; 0 for any other index.
  virtual int32_t GetOption(int32_t index) = 0;

  // Append the held object; an empty holder adds nothing.
  virtual void AddNoteText(MailTextHolder& text) = 0;
  virtual void AddSubject(MailTextHolder& text) = 0;
  virtual void AddAttachment(MailEntryHolder& entry) = 0;
  virtual void AddTo(MailEntryHolder& entry) = 0;
  virtual void AddCc(MailEntryHolder& entry) = 0;
  virtual void AddBcc(MailEntryHolder& entry) = 0;
  // Replaces the originator; the previous one is disposed.
  virtual void SetOriginator(MailEntryHolder& entry) = 0;

  virtual int32_t NoteTextCount() = 0;
  virtual int32_t SubjectCount() = 0;
  virtual int32_t AttachmentCount() = 0;
  virtual int32_t ToCount() = 0;
  virtual int32_t CcCount() = 0;
  virtual int32_t BccCount() = 0;

  // The element, still owned by the message; null for an index below 0 or
  // not below the count.
  virtual T_MailText* NoteTextAt(int32_t index) = 0;
  virtual T_MailText* SubjectAt(int32_t index) = 0;
  virtual T_MailEntry* AttachmentAt(int32_t index) = 0;
  virtual T_MailEntry* ToAt(int32_t index) = 0;
  virtual T_MailEntry* CcAt(int32_t index) = 0;
  virtual T_MailEntry* BccAt(int32_t index) = 0;

  // Removes the element and hands it over; an empty holder (and the list
  // unchanged) for an index out of range.
  virtual void TakeNoteText(MailTextHolder& out, int32_t index) = 0;
  virtual void TakeSubject(MailTextHolder& out, int32_t index) = 0;
  virtual void TakeAttachment(MailEntryHolder& out, int32_t index) = 0;
  virtual void TakeTo(MailEntryHolder& out, int32_t index) = 0;
  virtual void TakeCc(MailEntryHolder& out, int32_t index) = 0;
  virtual void TakeBcc(MailEntryHolder& out, int32_t index) = 0;
};

// Read modes of a reader.
enum : int32_t {
  kMailReadEnvelope = 0,            // subject, originator and recipients
  kMailReadWithoutAttachments = 1,  // and the note text
  kMailReadComplete = 2,            // and the attachments
};

class MailReader {
 public:
  virtual ~MailReader() {}
  virtual void dispose() = 0;
  // The same library and mode, no current message.
  virtual void Clone(T_ObjectHolder<MailReader>& out) = 0;
  // Moves to the first / next message of the inbox; false when there is
  // none (nothing thrown then).
  virtual bool First() = 0;
  virtual bool Next() = 0;
  // Reads the current message (without marking it read) into a message
  // owned by the reader, which the next Read replaces.
  virtual MailMessage* Read() = 0;
};

class T_MapiLibrary {
 public:
  virtual ~T_MapiLibrary() {}
  // Logs off first, then destroys the library object (unloading the DLL).
  virtual void dispose() = 0;
  virtual void NewMessage(T_ObjectHolder<MailMessage>& out) = 0;
  virtual void NewReader(T_ObjectHolder<MailReader>& out, int32_t mode) = 0;
  // Logs on when no session is open.
  virtual void Logon() = 0;
  // The Simple MAPI result of the logoff, 0 when no session was open.
  // Throws nothing.
  virtual ULONG Logoff() = 0;
};

using MapiLibraryHolder = T_ObjectHolder<T_MapiLibrary>;

// "MAPI32.DLL" loaded with all twelve entry points bound; an empty holder
// when the DLL cannot be loaded, an entry point is missing or memory runs out.
void NewMapiLibrary(MapiLibraryHolder& out);
// A copy of the text.
void NewText(MailTextHolder& out, const char* text);
// The file path in canonical form and the display name.
void NewAttachment(MailEntryHolder& out, const char* path, const char* name);
// No path; the address as Name.
void NewRecipient(MailEntryHolder& out, const char* address);
void NewMailEntry(MailEntryHolder& out, const char* path, const char* name);

// The adding operations as plain functions.
void MessageAddNoteText(MailMessage* message, MailTextHolder& text);
void MessageAddSubject(MailMessage* message, MailTextHolder& text);
void MessageAddAttachment(MailMessage* message, MailEntryHolder& entry);
void MessageAddTo(MailMessage* message, MailEntryHolder& entry);
void MessageAddCc(MailMessage* message, MailEntryHolder& entry);
void MessageAddBcc(MailMessage* message, MailEntryHolder& entry);
void MessageSetOriginator(MailMessage* message, MailEntryHolder& entry);

// The last Simple MAPI result given to MapiResultToMailError (process-wide,
// not guarded).
ULONG LastMapiResult();

}  // namespace mail_ns

using mail_ns::mail_error_type;

// Throws the value unless it is 0.
void ThrowMailError(int32_t value);
// Keeps the result as the last one and throws its mail_error_type (nothing
// for 0).
void MapiResultToMailError(ULONG result);
// The text of a mail_error_type value ("unknown error" for any other).
const char* MailErrorText(int32_t value);

#endif  // BASE_MAIL_H
