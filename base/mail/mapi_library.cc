// The loaded "MAPI32.DLL" and its session.
#include "mail_internal.h"

namespace mail_ns {
namespace {

// The slot is written even when the entry is null, so the result alone tells whether it was found.
template <class F>
bool BindOne(F* slot, F entry) {
  *slot = entry;
  return entry != nullptr;
}

}  // namespace

bool MapiLibrary::Bind() {
  // All twelve must be there, though only six are ever called.
  HMODULE mapi = module.get();
  // The chain stops at the first missing entry and leaves the later slots unbound, so a library
  // that answers false must be disposed of, not used.
  return BindOne(&logon, BIND_ENTRY_POINT(mapi, MAPILogon)) && BindOne(&logoff, BIND_ENTRY_POINT(mapi, MAPILogoff)) &&
         BindOne(&send_mail, BIND_ENTRY_POINT(mapi, MAPISendMail)) &&
         BindOne(&send_documents, BIND_ENTRY_POINT(mapi, MAPISendDocuments)) &&
         BindOne(&find_next, BIND_ENTRY_POINT(mapi, MAPIFindNext)) &&
         BindOne(&read_mail, BIND_ENTRY_POINT(mapi, MAPIReadMail)) &&
         BindOne(&save_mail, BIND_ENTRY_POINT(mapi, MAPISaveMail)) &&
         BindOne(&delete_mail, BIND_ENTRY_POINT(mapi, MAPIDeleteMail)) &&
         BindOne(&free_buffer, BIND_ENTRY_POINT(mapi, MAPIFreeBuffer)) &&
         BindOne(&address, BIND_ENTRY_POINT(mapi, MAPIAddress)) &&
         BindOne(&details, BIND_ENTRY_POINT(mapi, MAPIDetails)) &&
         BindOne(&resolve_name, BIND_ENTRY_POINT(mapi, MAPIResolveName));
}

// The logoff has to come first, because it calls through a pointer held in the object that is then
// given back.
void MapiLibrary::dispose() {
  Logoff();
  DisposePooled(this);
}

void MapiLibrary::NewMessage(T_ObjectHolder<MailMessage>& out) { NewMailMessage(out, this); }

void MapiLibrary::NewReader(T_ObjectHolder<MailReader>& out, int32_t mode) { NewMailReader(out, this, mode); }

void MapiLibrary::Logon() {
  if (session) return;
  const ULONG_PTR parent = reinterpret_cast<ULONG_PTR>(GetDesktopWindow());
  // The first try may join a shared session that already exists. Only if it fails does the second
  // ask for a new one, and the second result is then the one reported.
  ULONG result = logon(parent, nullptr, nullptr, MAPI_LOGON_UI, 0, &session);
  if (result != SUCCESS_SUCCESS) result = logon(parent, nullptr, nullptr, MAPI_LOGON_UI | MAPI_NEW_SESSION, 0, &session);
  // A session of 0 means logged off, so after a failure the next Logon tries again and Logoff does
  // nothing.
  if (result != SUCCESS_SUCCESS) session = 0;
  MapiResultToMailError(result);
}

ULONG MapiLibrary::Logoff() {
  if (!session) return 0;
  const ULONG result = logoff(session, 0, 0, 0);
  // The session is forgotten even when the logoff failed, so a second call returns 0 without
  // reaching the DLL.
  session = 0;
  return result;
}

void NewMapiLibrary(MapiLibraryHolder& out) {
  // The old library goes first, so on each failure below the caller is left with an empty holder.
  out.Release();
  MapiLibrary* library = NewPooled<MapiLibrary>();
  if (!library) return;
  library->module.reset(LoadLibraryA("MAPI32.DLL"));
  if (!library->module || !library->Bind()) {
    // Destroyed without a logoff: no session was ever opened.
    DisposePooled(library);
    return;
  }
  out = MapiLibraryHolder(library);
}

}  // namespace mail_ns
