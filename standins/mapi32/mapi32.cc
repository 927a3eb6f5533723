// The recording "MAPI32.DLL" (see mapi32_standin.h). The exports are listed
// in the .def files: the partial variant leaves MAPIResolveName out.
#include <windows.h>
#include <mapi.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mapi32_standin.h"

namespace {

// The flags keep a missing text apart from an empty one: a missing one is handed out as a null
// pointer, an empty one as "". The default class suits a sender; AddMessage overwrites it for
// recipients.
struct Person {
  std::string name, address;
  bool has_name = false, has_address = false;
  ULONG recipient_class = MAPI_ORIG;
};

struct File {
  std::string path, name;
  bool has_path = false, has_name = false;
};

// MAPIFindNext walks the messages in the order they were added, and `id` is the key for both
// finding and reading.
struct InboxMessage {
  std::string id, subject, note;
  Person from;
  std::vector<Person> recipients;
  std::vector<File> files;
};

// Everything the exports share sits here, so a reset is a single assignment. Session handles start
// at 1 because MAPISendMail treats 0 as "no session". There is no lock, so calls must not overlap.
struct State {
  std::string log;
  std::map<std::string, std::deque<ULONG>> scripts;
  std::set<LHANDLE> sessions;
  LHANDLE next_session = 1;
  std::vector<InboxMessage> inbox;
  std::string send_folder;
  std::set<void*> buffers;
};

State& TheState() {
  static State state;
  return state;
}

// Takes the oldest result queued for this exact function name; an empty queue means success. After
// one queued failure for MAPILogon, the first logon fails and the second succeeds. The exports
// call this before their own checks, so a scripted error takes precedence over an unknown session
// or message.
ULONG Scripted(const char* function) {
  auto& queue = TheState().scripts[function];
  if (queue.empty()) return SUCCESS_SUCCESS;
  const ULONG result = queue.front();
  queue.pop_front();
  return result;
}

void Log(const char* format, ...) {
  char line[4096];
  va_list args;
  va_start(args, format);
  // Output is bounded by the buffer: a longer entry is cut to 4095 characters, and its newline
  // goes with the rest.
  vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  TheState().log += line;
}

// Null is written without quotes, so it can't be confused with an empty string or the text "null".
// Line feeds are escaped to keep a multi-line note on one log line; other characters pass
// unchanged.
std::string Quote(const char* text) {
  if (!text) return "null";
  std::string quoted = "\"";
  for (const char* at = text; *at; ++at) {
    if (*at == '\n') {
      quoted += "\\n";
    } else {
      quoted += *at;
    }
  }
  return quoted + "\"";
}

// Logs a word instead of the handle's value, which would differ from run to run.
const char* Parent(ULONG_PTR parent) {
  if (!parent) return "none";
  return parent == reinterpret_cast<ULONG_PTR>(GetDesktopWindow()) ? "desktop" : "other";
}

bool SessionKnown(LHANDLE session) { return TheState().sessions.count(session) != 0; }

// Reads "name <address>", where either part may be absent. "N <a>" gives the name "N", with the
// space trimmed, and the address "a"; "N" alone has no address, and "<>" has an address that is
// present but empty.
Person ParsePerson(const std::string& text) {
  Person person;
  const size_t open = text.find('<');
  std::string name = open == std::string::npos ? text : text.substr(0, open);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (!name.empty()) {
    person.name = name;
    person.has_name = true;
  }
  if (open != std::string::npos) {
    // Without a closing bracket, find returns npos and the length becomes huge; substr then limits
    // it to the rest of the text.
    person.address = text.substr(open + 1, text.find('>', open) - open - 1);
    person.has_address = true;
  }
  return person;
}

// Null or empty text gives no parts, but empty parts inside a text are kept: "a;" gives "a" and
// "".
std::vector<std::string> Split(const char* text, char separator) {
  std::vector<std::string> parts;
  if (!text || !*text) return parts;
  std::string rest = text;
  for (size_t at; (at = rest.find(separator)) != std::string::npos; rest = rest.substr(at + 1)) {
    parts.push_back(rest.substr(0, at));
  }
  parts.push_back(rest);
  return parts;
}

// One block for the whole message, as MAPIReadMail hands out.
class BlockBuilder {
 public:
  // The zeroed memory matters: fields MAPIReadMail doesn't set, such as the file count of a
  // message without files, read as 0 or null. The builder never frees the block; MAPIFreeBuffer
  // does that later.
  explicit BlockBuilder(size_t size) : block_(static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size))), used_(0) {}
  void* block() const { return block_; }
  template <class T>
  T* Take(size_t count) {
    // Rounds the offset up to a multiple of 16, so 5 becomes 16 and 16 stays. Nothing here checks
    // the block's end, so the size given to the constructor must cover all pieces and their
    // padding.
    used_ = (used_ + 15) & ~size_t{15};
    T* at = reinterpret_cast<T*>(block_ + used_);
    used_ += sizeof(T) * count;
    return at;
  }
  char* Text(const std::string& text, bool present = true) {
    if (!present) return nullptr;
    char* copy = Take<char>(text.size() + 1);
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
  }

 private:
  char* block_;
  size_t used_;
};

// The texts go into the same block as the descriptor, so freeing the message frees them too.
void FillPerson(BlockBuilder& block, MapiRecipDesc* desc, const Person& person) {
  desc->ulRecipClass = person.recipient_class;
  desc->lpszName = block.Text(person.name, person.has_name);
  desc->lpszAddress = block.Text(person.address, person.has_address);
}

}  // namespace

// Also drops queued results and the inbox, and numbers sessions from 1 again.
extern "C" void StandinMapi_Reset() { TheState() = State(); }

extern "C" void StandinMapi_Script(const char* function, ULONG result) { TheState().scripts[function].push_back(result); }

// Returns the full log length without the terminator, whatever was copied. Call it with a null
// buffer to measure, then with length + 1 bytes; a buffer of 50 bytes receives the first 49
// characters.
extern "C" size_t StandinMapi_Log(char* buffer, size_t size) {
  const std::string& log = TheState().log;
  if (buffer && size) snprintf(buffer, size, "%s", log.c_str());
  return log.size();
}

// Recipients are separated by semicolons and written as "class:name <address>", files as
// "path|name". The id must not be null; the other texts may be.
extern "C" void StandinMapi_AddMessage(const char* id, const char* subject, const char* note, const char* from,
                                   const char* recipients, const char* files) {
  InboxMessage message;
  message.id = id;
  message.subject = subject ? subject : "";
  message.note = note ? note : "";
  message.from = ParsePerson(from ? from : "");
  for (const std::string& part : Split(recipients, ';')) {
    // Without a colon, npos + 1 wraps to 0 and the whole part is parsed as the person.
    Person person = ParsePerson(part.substr(part.find(':') + 1));
    // The number ends at the colon, so "1:N <a>" gives class 1. A part that doesn't start with a
    // number gets class 0.
    person.recipient_class = strtoul(part.c_str(), nullptr, 10);
    message.recipients.push_back(person);
  }
  for (const std::string& part : Split(files, ';')) {
    const size_t bar = part.find('|');
    File file;
    // Without a bar the whole part is the path and the name counts as absent; "|n" gives a name
    // without a path.
    file.path = part.substr(0, bar);
    file.has_path = !file.path.empty();
    file.name = bar == std::string::npos ? "" : part.substr(bar + 1);
    file.has_name = !file.name.empty();
    message.files.push_back(file);
  }
  TheState().inbox.push_back(message);
}

extern "C" void StandinMapi_SetSendFolder(const char* folder) { TheState().send_folder = folder ? folder : ""; }

// Counts the messages handed out by MAPIReadMail and not yet freed, so 0 means the caller has
// returned them all.
extern "C" int StandinMapi_OpenBuffers() { return static_cast<int>(TheState().buffers.size()); }

ULONG WINAPI MAPILogon(ULONG_PTR parent, LPSTR profile, LPSTR password, FLAGS flags, ULONG, LPLHANDLE session) {
  const ULONG result = Scripted("MAPILogon");
  LHANDLE made = 0;
  // A session is made only on success; a scripted failure leaves `session` unwritten and logs
  // session=0.
  if (result == SUCCESS_SUCCESS) {
    made = TheState().next_session++;
    TheState().sessions.insert(made);
    if (session) *session = made;
  }
  Log("MAPILogon parent=%s profile=%s password=%s flags=0x%lx -> %lu session=%llu\n", Parent(parent),
      Quote(profile).c_str(), Quote(password).c_str(), static_cast<unsigned long>(flags),
      static_cast<unsigned long>(result), static_cast<unsigned long long>(made));
  return result;
}

ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG) {
  ULONG result = Scripted("MAPILogoff");
  // Erasing both tests and ends the session, so a second logoff with the same handle is answered
  // as invalid. A scripted failure skips the erase and the session stays open.
  if (result == SUCCESS_SUCCESS && !TheState().sessions.erase(session)) result = MAPI_E_INVALID_SESSION;
  Log("MAPILogoff session=%llu -> %lu\n", static_cast<unsigned long long>(session), static_cast<unsigned long>(result));
  return result;
}

ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR parent, lpMapiMessage message, FLAGS flags, ULONG) {
  ULONG result = Scripted("MAPISendMail");
  // Session 0 is accepted without a logon; any other handle must be open.
  if (result == SUCCESS_SUCCESS && session && !SessionKnown(session)) result = MAPI_E_INVALID_SESSION;
  // The current directory belongs to the whole process, so the caller still sees the change after
  // the return. It happens even when the send is answered with an error.
  if (!TheState().send_folder.empty()) SetCurrentDirectoryA(TheState().send_folder.c_str());
  Log("MAPISendMail session=%llu parent=%s flags=0x%lx -> %lu\n", static_cast<unsigned long long>(session),
      Parent(parent), static_cast<unsigned long>(flags), static_cast<unsigned long>(result));
  // The result is settled by now; the rest only logs the message, for failed sends too.
  if (!message) return result;
  Log("  subject: %s\n  note: %s\n", Quote(message->lpszSubject).c_str(), Quote(message->lpszNoteText).c_str());
  if (message->lpOriginator) {
    Log("  originator: class=%lu name=%s address=%s\n", static_cast<unsigned long>(message->lpOriginator->ulRecipClass),
        Quote(message->lpOriginator->lpszName).c_str(), Quote(message->lpOriginator->lpszAddress).c_str());
  } else {
    Log("  originator: none\n");
  }
  // A count without an array is logged as missing, and the loop below tests the pointer as well,
  // so it is not followed.
  if (message->nRecipCount && !message->lpRecips) Log("  recipients: missing\n");
  for (ULONG i = 0; message->lpRecips && i < message->nRecipCount; ++i) {
    const MapiRecipDesc& r = message->lpRecips[i];
    Log("  recipient: class=%lu name=%s address=%s\n", static_cast<unsigned long>(r.ulRecipClass),
        Quote(r.lpszName).c_str(), Quote(r.lpszAddress).c_str());
  }
  if (message->nFileCount && !message->lpFiles) Log("  files: missing\n");
  for (ULONG i = 0; message->lpFiles && i < message->nFileCount; ++i) {
    const MapiFileDesc& f = message->lpFiles[i];
    Log("  file: position=0x%lx path=%s name=%s\n", static_cast<unsigned long>(f.nPosition),
        Quote(f.lpszPathName).c_str(), Quote(f.lpszFileName).c_str());
  }
  return result;
}

ULONG WINAPI MAPIFindNext(LHANDLE session, ULONG_PTR, LPSTR type, LPSTR seed, FLAGS flags, ULONG, LPSTR id) {
  // Copied first because a caller may pass one buffer as both seed and id. Writing the id would
  // then overwrite the seed before it is logged.
  const std::string seed_text = seed ? seed : "";
  ULONG result = Scripted("MAPIFindNext");
  std::string found;
  if (result == SUCCESS_SUCCESS && !SessionKnown(session)) result = MAPI_E_INVALID_SESSION;
  if (result == SUCCESS_SUCCESS) {
    const auto& inbox = TheState().inbox;
    size_t next = 0;
    // An empty seed starts at the first message, any other at the one after its match. With ids a
    // and b, seed "a" finds b, seed "b" ends with MAPI_E_NO_MESSAGES, and seed "z" gives
    // MAPI_E_INVALID_MESSAGE.
    if (!seed_text.empty()) {
      while (next < inbox.size() && inbox[next].id != seed_text) ++next;
      if (next == inbox.size()) result = MAPI_E_INVALID_MESSAGE;
      ++next;
    }
    if (result == SUCCESS_SUCCESS && next >= inbox.size()) result = MAPI_E_NO_MESSAGES;
    if (result == SUCCESS_SUCCESS) {
      found = inbox[next].id;
      // The caller's buffer must hold 64 characters, or 512 with MAPI_LONG_MSGID, terminator
      // included. A longer id is cut in the buffer but logged in full.
      snprintf(id, (flags & MAPI_LONG_MSGID) ? 512 : 64, "%s", found.c_str());
    }
  }
  Log("MAPIFindNext session=%llu type=%s seed=%s flags=0x%lx -> %lu id=%s\n", static_cast<unsigned long long>(session),
      Quote(type).c_str(), Quote(seed ? seed_text.c_str() : nullptr).c_str(), static_cast<unsigned long>(flags),
      static_cast<unsigned long>(result), Quote(found.empty() ? nullptr : found.c_str()).c_str());
  return result;
}

ULONG WINAPI MAPIReadMail(LHANDLE session, ULONG_PTR, LPSTR id, FLAGS flags, ULONG, lpMapiMessage* out) {
  ULONG result = Scripted("MAPIReadMail");
  if (result == SUCCESS_SUCCESS && !SessionKnown(session)) result = MAPI_E_INVALID_SESSION;
  const InboxMessage* found = nullptr;
  // The search doesn't stop at a match, so of several messages with the same id the last one is
  // read. A null id matches none.
  for (const InboxMessage& m : TheState().inbox) {
    if (id && m.id == id) found = &m;
  }
  if (result == SUCCESS_SUCCESS && !found) result = MAPI_E_INVALID_MESSAGE;
  Log("MAPIReadMail session=%llu id=%s flags=0x%lx -> %lu\n", static_cast<unsigned long long>(session),
      Quote(id).c_str(), static_cast<unsigned long>(flags), static_cast<unsigned long>(result));
  if (result != SUCCESS_SUCCESS) return result;

  // MAPI_ENVELOPE_ONLY leaves out both the note and the files, MAPI_SUPPRESS_ATTACH only the
  // files.
  const bool body = !(flags & MAPI_ENVELOPE_ONLY);
  const bool files = body && !(flags & MAPI_SUPPRESS_ATTACH);
  // An upper estimate of the block. The 4096 bytes cover the message, the sender with its texts,
  // terminators and padding, so the sender's texts must fit in there. Each further entry gets 64
  // bytes extra for the alignment and terminators of its two texts.
  size_t size = 4096 + found->subject.size() + found->note.size();
  for (const Person& p : found->recipients) size += sizeof(MapiRecipDesc) + p.name.size() + p.address.size() + 64;
  for (const File& f : found->files) size += sizeof(MapiFileDesc) + f.path.size() + f.name.size() + 64;
  BlockBuilder block(size);
  if (!block.block()) return MAPI_E_INSUFFICIENT_MEMORY;
  // Must be the first piece taken: it then lies at the very start of the block, so the pointer the
  // caller gets is the one recorded in `buffers` and later passed to HeapFree.
  auto* message = block.Take<MapiMessage>(1);
  message->lpszSubject = block.Text(found->subject);
  message->lpszNoteText = body ? block.Text(found->note) : nullptr;
  message->lpOriginator = block.Take<MapiRecipDesc>(1);
  FillPerson(block, message->lpOriginator, found->from);
  message->nRecipCount = static_cast<ULONG>(found->recipients.size());
  message->lpRecips = message->nRecipCount ? block.Take<MapiRecipDesc>(message->nRecipCount) : nullptr;
  for (ULONG i = 0; i < message->nRecipCount; ++i) FillPerson(block, &message->lpRecips[i], found->recipients[i]);
  if (files && !found->files.empty()) {
    message->nFileCount = static_cast<ULONG>(found->files.size());
    message->lpFiles = block.Take<MapiFileDesc>(message->nFileCount);
    for (ULONG i = 0; i < message->nFileCount; ++i) {
      message->lpFiles[i].nPosition = 0xFFFFFFFF;
      message->lpFiles[i].lpszPathName = block.Text(found->files[i].path, found->files[i].has_path);
      message->lpFiles[i].lpszFileName = block.Text(found->files[i].name, found->files[i].has_name);
    }
  }
  // Recorded so that MAPIFreeBuffer can recognise the block and StandinMapi_OpenBuffers can count
  // it.
  TheState().buffers.insert(block.block());
  *out = message;
  return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPIFreeBuffer(LPVOID buffer) {
  // Removing the entry before the free means a second call with the same pointer logs known=0 and
  // doesn't free again. Foreign pointers are left alone as well, and the answer is success either
  // way.
  const bool known = TheState().buffers.erase(buffer) != 0;
  Log("MAPIFreeBuffer known=%d\n", known ? 1 : 0);
  if (known) HeapFree(GetProcessHeap(), 0, buffer);
  return SUCCESS_SUCCESS;
}

// The entry points the product binds but never calls.
ULONG WINAPI MAPISendDocuments(ULONG_PTR, LPSTR, LPSTR, LPSTR, ULONG) {
  // As in the stubs that follow, the arguments are ignored and Scripted is not asked, so a result
  // queued for this name has no effect.
  Log("MAPISendDocuments\n");
  return MAPI_E_NOT_SUPPORTED;
}
ULONG WINAPI MAPISaveMail(LHANDLE, ULONG_PTR, lpMapiMessage, FLAGS, ULONG, LPSTR) {
  Log("MAPISaveMail\n");
  return MAPI_E_NOT_SUPPORTED;
}
ULONG WINAPI MAPIDeleteMail(LHANDLE, ULONG_PTR, LPSTR, FLAGS, ULONG) {
  Log("MAPIDeleteMail\n");
  return MAPI_E_NOT_SUPPORTED;
}
ULONG WINAPI MAPIAddress(LHANDLE, ULONG_PTR, LPSTR, ULONG, LPSTR, ULONG, lpMapiRecipDesc, FLAGS, ULONG, LPULONG,
                                lpMapiRecipDesc*) {
  Log("MAPIAddress\n");
  return MAPI_E_NOT_SUPPORTED;
}
ULONG WINAPI MAPIDetails(LHANDLE, ULONG_PTR, lpMapiRecipDesc, FLAGS, ULONG) {
  Log("MAPIDetails\n");
  return MAPI_E_NOT_SUPPORTED;
}
ULONG WINAPI MAPIResolveName(LHANDLE, ULONG_PTR, LPSTR, FLAGS, ULONG, lpMapiRecipDesc*) {
  Log("MAPIResolveName\n");
  return MAPI_E_NOT_SUPPORTED;
}
