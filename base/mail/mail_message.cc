// Messages: six lists of parts, the originator, the dialog option and the
// send through Simple MAPI.
#include <cstring>
#include <string>

#include "base/env.h"
#include "mail_internal.h"

namespace mail_ns {
namespace {

// A list of owned objects whose array is reallocated to the exact size on
// every change.
template <class T>
class HolderList {
 public:
  HolderList() = default;
  // A copy would hold the same array and objects, and both lists would dispose them.
  HolderList(const HolderList&) = delete;
  HolderList& operator=(const HolderList&) = delete;
  // The objects go first, because the array is what leads to them.
  ~HolderList() {
    for (int32_t i = 0; i < count_; ++i) dispose_with_args(items_[i]);
    pool_.Free(items_);
  }

  int32_t Count() const { return count_; }
  // The list goes on owning the object; the pointer is good until the element is taken out or the
  // list ends.
  T* At(int32_t index) const { return index >= 0 && index < count_ ? items_[index] : nullptr; }

  // Takes the held object; it stays with the caller when the array cannot grow.
  void Append(T_ObjectHolder<T>& holder) {
    // Keeps null out of the array. CloneFrom, Join and Send call through the elements without
    // testing them.
    if (!holder) return;
    T** grown = static_cast<T**>(pool_.Alloc(sizeof(T*) * (count_ + 1), 0));
    if (!grown) return;
    if (count_) memcpy(grown, items_, sizeof(T*) * count_);
    // The holder gives up its object only here, once the larger array exists; the old array is
    // freed after its pointers have been copied.
    grown[count_] = holder.Take();
    pool_.Free(items_);
    items_ = grown;
    ++count_;
  }

  void Take(T_ObjectHolder<T>& out, int32_t index) {
    // Emptied first, so the caller finds an empty holder after a bad index or a failed allocation,
    // and the list is then unchanged.
    out.Release();
    if (index < 0 || index >= count_) return;
    // Stays null when the only element is taken, which brings the list back to its initial state
    // without a zero-sized allocation.
    T** shrunk = nullptr;
    if (count_ > 1) {
      shrunk = static_cast<T**>(pool_.Alloc(sizeof(T*) * (count_ - 1), 0));
      if (!shrunk) return;
      memcpy(shrunk, items_, sizeof(T*) * index);
      // Closes the gap. With 4 elements and index 1, the line above copies element 0 and this one
      // copies 4 - 1 - 1 = 2 pointers, elements 2 and 3, to places 1 and 2.
      memcpy(shrunk + index, items_ + index + 1, sizeof(T*) * (count_ - index - 1));
    }
    // Has to be read before the old array is freed.
    T* taken = items_[index];
    pool_.Free(items_);
    items_ = shrunk;
    --count_;
    out = T_ObjectHolder<T>(taken);
  }

  // Appends a clone of every element of the other list.
  void CloneFrom(const HolderList& other) {
    for (int32_t i = 0; i < other.count_; ++i) {
      T_ObjectHolder<T> copy;
      other.items_[i]->Clone(copy);
      Append(copy);
    }
  }

 private:
  IDC_MemPoolReference pool_{DefaultPool()->Pool()};
  T** items_ = nullptr;
  int32_t count_ = 0;
};

// Copies of the message's texts for Simple MAPI, in a private pool that goes
// as a whole when the send is over.
class SendPool {
 public:
  // A throw and a null from NewMemPool both become mail_error_no_memory, so a sender has one error
  // to handle. The destructor does not run after a throw from here, and there is no pool to delete
  // then.
  SendPool() {
    try {
      pool_ = NewMemPool("mail", 4096);
    } catch (...) {
      pool_ = nullptr;
    }
    if (!pool_) throw mail_error_no_memory;
  }
  ~SendPool() { DeleteMemPool(pool_); }
  SendPool(const SendPool&) = delete;
  SendPool& operator=(const SendPool&) = delete;

  void* Alloc(size_t size) {
    // Send fills in only some fields of its MAPI structures and relies on the cleared memory for
    // the others.
    void* block = PoolAllocMem(pool_, size, kMemClear);
    if (!block) throw mail_error_no_memory;
    return block;
  }
  template <class T>
  T* Array(size_t count) {
    // No elements give null, which goes with the count of 0 that Send stores beside it.
    return count ? static_cast<T*>(Alloc(sizeof(T) * count)) : nullptr;
  }
  char* Copy(const char* text) {
    if (!text) return nullptr;
    const size_t length = strlen(text);
    char* copy = static_cast<char*>(Alloc(length + 1));
    memcpy(copy, text, length + 1);
    return copy;
  }
  // The texts of the parts that have one, joined by the separator.
  char* Join(const HolderList<T_MailText>& parts, char separator) {
    // Counts one extra character for each text, enough for the separators. For "a", none and "bc"
    // that is 2 + 3 = 5, so 6 bytes are allocated, and "a", separator, "bc" and the terminator
    // take 5.
    size_t length = 0;
    for (int32_t i = 0; i < parts.Count(); ++i) {
      const char* text = parts.At(i)->Text();
      if (text) length += strlen(text) + 1;
    }
    char* joined = static_cast<char*>(Alloc(length + 1));
    char* at = joined;
    for (int32_t i = 0; i < parts.Count(); ++i) {
      const char* text = parts.At(i)->Text();
      if (!text) continue;
      // Tests whether something has been written, not the index, so leading parts without a text
      // leave no separator at the front.
      if (at != joined) *at++ = separator;
      const size_t n = strlen(text);
      memcpy(at, text, n);
      at += n;
    }
    *at = '\0';
    return joined;
  }

 private:
  IDC_MemPool* pool_ = nullptr;
};

// The current folder as it was; a mail client may change it.
class CurrentFolderKeeper {
 public:
  // Remembers whether the folder could be read; otherwise the destructor would set a folder from
  // an unfilled buffer.
  CurrentFolderKeeper() : kept_(IDL_CurrentDir(folder_, sizeof(folder_))) {}
  ~CurrentFolderKeeper() {
    if (kept_) IDL_SetCurrentDir(folder_);
  }
  CurrentFolderKeeper(const CurrentFolderKeeper&) = delete;
  CurrentFolderKeeper& operator=(const CurrentFolderKeeper&) = delete;

 private:
  char folder_[2048];
  bool kept_;
};

// Owns its parts and originator but only points to the library, which Send and Clone use; the
// library must therefore outlive the message.
class Message : public MailMessage {
 public:
  explicit Message(MapiLibrary* library) : library_(library) {}

  // The object came from NewPooled, so it must go back to that pool and not through delete.
  // Nothing may touch it afterwards.
  void dispose() override { DisposePooled(this); }
  void Clone(T_ObjectHolder<MailMessage>& out) override {
    NewMailMessage(out, library_);
    if (!out) return;
    // Valid because NewMailMessage creates nothing but Message objects.
    auto* copy = static_cast<Message*>(out.Get());
    copy->notes_.CloneFrom(notes_);
    copy->subjects_.CloneFrom(subjects_);
    copy->attachments_.CloneFrom(attachments_);
    copy->to_.CloneFrom(to_);
    copy->cc_.CloneFrom(cc_);
    copy->bcc_.CloneFrom(bcc_);
  }
  void Send() override;
  // Option 1 is the one option there is: any value but 0 makes Send pass MAPI_DIALOG.
  bool SetOption(int32_t index, int32_t value) override {
    if (index != 1) return false;
    options_[1] = value;
    return true;
  }
  int32_t GetOption(int32_t index) override { return index == 1 ? options_[1] : 0; }

  void AddNoteText(MailTextHolder& text) override { notes_.Append(text); }
  void AddSubject(MailTextHolder& text) override { subjects_.Append(text); }
  void AddAttachment(MailEntryHolder& entry) override { attachments_.Append(entry); }
  void AddTo(MailEntryHolder& entry) override { to_.Append(entry); }
  void AddCc(MailEntryHolder& entry) override { cc_.Append(entry); }
  void AddBcc(MailEntryHolder& entry) override { bcc_.Append(entry); }
  void SetOriginator(MailEntryHolder& entry) override { originator_ = std::move(entry); }

  int32_t NoteTextCount() override { return notes_.Count(); }
  int32_t SubjectCount() override { return subjects_.Count(); }
  int32_t AttachmentCount() override { return attachments_.Count(); }
  int32_t ToCount() override { return to_.Count(); }
  int32_t CcCount() override { return cc_.Count(); }
  int32_t BccCount() override { return bcc_.Count(); }

  T_MailText* NoteTextAt(int32_t index) override { return notes_.At(index); }
  T_MailText* SubjectAt(int32_t index) override { return subjects_.At(index); }
  T_MailEntry* AttachmentAt(int32_t index) override { return attachments_.At(index); }
  T_MailEntry* ToAt(int32_t index) override { return to_.At(index); }
  T_MailEntry* CcAt(int32_t index) override { return cc_.At(index); }
  T_MailEntry* BccAt(int32_t index) override { return bcc_.At(index); }

  void TakeNoteText(MailTextHolder& out, int32_t index) override { notes_.Take(out, index); }
  void TakeSubject(MailTextHolder& out, int32_t index) override { subjects_.Take(out, index); }
  void TakeAttachment(MailEntryHolder& out, int32_t index) override { attachments_.Take(out, index); }
  void TakeTo(MailEntryHolder& out, int32_t index) override { to_.Take(out, index); }
  void TakeCc(MailEntryHolder& out, int32_t index) override { cc_.Take(out, index); }
  void TakeBcc(MailEntryHolder& out, int32_t index) override { bcc_.Take(out, index); }

 private:
  MapiLibrary* library_;
  HolderList<T_MailText> notes_;
  HolderList<T_MailText> subjects_;
  HolderList<T_MailEntry> attachments_;
  HolderList<T_MailEntry> to_;
  HolderList<T_MailEntry> cc_;
  HolderList<T_MailEntry> bcc_;
  MailEntryHolder originator_;
  int32_t options_[2] = {0, 0};
};

// Builds the whole MapiMessage from copies in the private pool, then logs on and sends. Nothing is
// freed singly: the pool's destructor releases it all, on a throw too, so the structures last
// until send_mail has returned.
void Message::Send() {
  SendPool pool;
  MapiMessage message = {};

  auto* originator = static_cast<MapiRecipDesc*>(pool.Alloc(sizeof(MapiRecipDesc)));
  originator->ulRecipClass = MAPI_ORIG;
  originator->lpszName = originator_ ? pool.Copy(originator_->Name()) : nullptr;
  message.lpOriginator = originator;

  const HolderList<T_MailEntry>* const classes[] = {&to_, &cc_, &bcc_};
  const ULONG class_numbers[] = {MAPI_TO, MAPI_CC, MAPI_BCC};
  const size_t recipients = static_cast<size_t>(to_.Count()) + cc_.Count() + bcc_.Count();
  message.lpRecips = pool.Array<MapiRecipDesc>(recipients);
  message.nRecipCount = static_cast<ULONG>(recipients);
  // Runs on across the three classes, because MAPI takes one flat array. Two To entries and one Cc
  // entry fill places 0, 1 and 2.
  size_t next = 0;
  for (int c = 0; c < 3; ++c) {
    for (int32_t i = 0; i < classes[c]->Count(); ++i, ++next) {
      message.lpRecips[next].ulRecipClass = class_numbers[c];
      message.lpRecips[next].lpszName = pool.Copy(classes[c]->At(i)->Name());
    }
  }

  message.lpFiles = pool.Array<MapiFileDesc>(attachments_.Count());
  message.nFileCount = static_cast<ULONG>(attachments_.Count());
  for (int32_t i = 0; i < attachments_.Count(); ++i) {
    // Tells MAPI that the attachment has no position in the note text; the cleared 0 would name
    // its first character.
    message.lpFiles[i].nPosition = 0xFFFFFFFF;
    message.lpFiles[i].lpszPathName = pool.Copy(attachments_.At(i)->Path());
    message.lpFiles[i].lpszFileName = pool.Copy(attachments_.At(i)->Name());
  }

  // Notes become lines of one text, while subjects are joined with blanks: "Offer" and "May" give
  // "Offer May".
  message.lpszNoteText = pool.Join(notes_, '\n');
  message.lpszSubject = pool.Join(subjects_, ' ');

  // Stands before the logon, so the folder is restored whichever way the function is left after
  // this, including a throw.
  CurrentFolderKeeper folder;
  // Must precede the send, which reads the library's session afterwards.
  library_->Logon();
  const ULONG result =
      library_->send_mail(library_->session, 0, &message, options_[1] ? MAPI_DIALOG : 0, 0);
  MapiResultToMailError(result);
}

}  // namespace

void NewMailMessage(T_ObjectHolder<MailMessage>& out, MapiLibrary* library) {
  // Any earlier message goes before the new one is allocated. When the pool has no memory the
  // holder gets null, which Clone tests for.
  out.Release();
  out = T_ObjectHolder<MailMessage>(NewPooled<Message>(library));
}

}  // namespace mail_ns
