// Walking and reading the inbox.
#include <cstring>

#include "mail_internal.h"

namespace mail_ns {
namespace {

// With MAPI_LONG_MSGID an identifier holds up to 512 characters.
constexpr size_t kIdentifierSize = 513;

// MAPI records may carry either null or "" for a missing text; both become null here.
const char* NullWhenEmpty(const char* text) { return text && *text ? text : nullptr; }

// Frees what MAPIReadMail handed out, also when filling the message throws.
class ReadBuffer {
 public:
  explicit ReadBuffer(LPMAPIFREEBUFFER free_buffer) : free_buffer_(free_buffer) {}
  ~ReadBuffer() {
    if (message) free_buffer_(message);
  }
  // A copy would free the same MAPI buffer a second time.
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;

  // Public because MAPIReadMail writes through its address. While it is null, the destructor frees
  // nothing.
  lpMapiMessage message = nullptr;

 private:
  LPMAPIFREEBUFFER free_buffer_;
};

class Reader : public MailReader {
 public:
  Reader(MapiLibrary* library, int32_t mode) : library_(library), mode_(mode) {}

  void dispose() override { DisposePooled(this); }
  // The clone shares library and mode only; it starts with an empty identifier and no message, so
  // First has to come before Read.
  void Clone(T_ObjectHolder<MailReader>& out) override { NewMailReader(out, library_, mode_); }
  bool First() override {
    // Cleared so that a search that writes nothing does not leave the previous message's
    // identifier in place.
    identifier_[0] = '\0';
    return Find(nullptr);
  }
  bool Next() override {
    // The seed is read from a copy: the next identifier overwrites the buffer.
    char seed[kIdentifierSize];
    memcpy(seed, identifier_, sizeof(seed));
    return Find(seed);
  }
  MailMessage* Read() override;

 private:
  // A null seed starts at the beginning of the inbox, otherwise the search goes on after the seed.
  // False means the end was reached; other failures are thrown.
  bool Find(char* seed) {
    library_->Logon();
    const ULONG result =
        library_->find_next(library_->session, 0, nullptr, seed, MAPI_LONG_MSGID, 0, identifier_);
    // Forces an end into the last byte, so the identifier stays a bounded string whatever was
    // written.
    identifier_[kIdentifierSize - 1] = '\0';
    if (result == MAPI_E_NO_MESSAGES) {
      // Running out of messages is a normal end, so the result is recorded for LastMapiResult but
      // not thrown.
      KeepMapiResult(result);
      return false;
    }
    MapiResultToMailError(result);
    return true;
  }

  void Fill(MailMessage* target, const MapiMessage& read);

  // A plain pointer that does not keep the library alive, so the library must outlive the reader.
  MapiLibrary* library_;
  int32_t mode_;
  char identifier_[kIdentifierSize] = "";
  T_ObjectHolder<MailMessage> message_;
};

// Path takes the display name and Name the address: "Ann" with "ann@example" gives Path() "Ann"
// and Name() "ann@example".
void AddPerson(MailMessage* target, const MapiRecipDesc& person, void (*add)(MailMessage*, MailEntryHolder&)) {
  MailEntryHolder entry;
  NewMailEntry(entry, NullWhenEmpty(person.lpszName), NullWhenEmpty(person.lpszAddress));
  add(target, entry);
}

// Copies what the MAPI record holds, because the record is freed when Read returns. One holder
// serves both texts, as each add empties it.
void Reader::Fill(MailMessage* target, const MapiMessage& read) {
  MailTextHolder text;
  if (read.lpszSubject && *read.lpszSubject) {
    NewText(text, read.lpszSubject);
    MessageAddSubject(target, text);
  }
  if (read.lpszNoteText && *read.lpszNoteText) {
    NewText(text, read.lpszNoteText);
    MessageAddNoteText(target, text);
  }
  if (read.lpOriginator) AddPerson(target, *read.lpOriginator, MessageSetOriginator);
  if (mode_ == kMailReadComplete && read.lpFiles) {
    for (ULONG i = 0; i < read.nFileCount; ++i) {
      if (!read.lpFiles[i].lpszFileName) continue;
      MailEntryHolder attachment;
      // The file name of the record becomes the attachment's path and the display name stays null;
      // the record's own path is not used.
      NewAttachment(attachment, read.lpFiles[i].lpszFileName, nullptr);
      MessageAddAttachment(target, attachment);
    }
  }
  if (read.lpRecips) {
    for (ULONG i = 0; i < read.nRecipCount; ++i) {
      // Recipients of other classes are dropped.
      switch (read.lpRecips[i].ulRecipClass) {
        case MAPI_TO: AddPerson(target, read.lpRecips[i], MessageAddTo); break;
        case MAPI_CC: AddPerson(target, read.lpRecips[i], MessageAddCc); break;
        case MAPI_BCC: AddPerson(target, read.lpRecips[i], MessageAddBcc); break;
        default: break;
      }
    }
  }
}

// The returned message belongs to the reader and is replaced by the next successful Read, so
// callers must not keep the pointer beyond that.
MailMessage* Reader::Read() {
  library_->Logon();
  // Peeking keeps the message from being marked as read. Modes other than the two tested below,
  // unknown ones included, fetch the envelope alone.
  FLAGS flags = MAPI_PEEK;
  if (mode_ == kMailReadWithoutAttachments) {
    flags |= MAPI_SUPPRESS_ATTACH;
  } else if (mode_ != kMailReadComplete) {
    flags |= MAPI_ENVELOPE_ONLY;
  }
  ReadBuffer buffer(library_->free_buffer);
  // A failure is thrown before message_ is touched, so the message read earlier stays current.
  MapiResultToMailError(library_->read_mail(library_->session, 0, identifier_, flags, 0, &buffer.message));
  library_->NewMessage(message_);
  if (message_ && buffer.message) Fill(message_.Get(), *buffer.message);
  return message_.Get();
}

}  // namespace

void NewMailReader(T_ObjectHolder<MailReader>& out, MapiLibrary* library, int32_t mode) {
  out.Release();
  out = T_ObjectHolder<MailReader>(NewPooled<Reader>(library, mode));
}

}  // namespace mail_ns
