// The loaded "MAPI32.DLL" and its session.
#include "mail_internal.h"

namespace mail_ns {
namespace {

template <class F>
bool BindOne(const T_ModuleHandle& module, F* slot, const char* name) {
  *slot = module.Proc<F>(name);
  return *slot != nullptr;
}

}  // namespace

bool MapiLibrary::Bind() {
  // All twelve must be there, though only six are ever called.
  return BindOne(module, &logon, "MAPILogon") && BindOne(module, &logoff, "MAPILogoff") &&
         BindOne(module, &send_mail, "MAPISendMail") && BindOne(module, &send_documents, "MAPISendDocuments") &&
         BindOne(module, &find_next, "MAPIFindNext") && BindOne(module, &read_mail, "MAPIReadMail") &&
         BindOne(module, &save_mail, "MAPISaveMail") && BindOne(module, &delete_mail, "MAPIDeleteMail") &&
         BindOne(module, &free_buffer, "MAPIFreeBuffer") && BindOne(module, &address, "MAPIAddress") &&
         BindOne(module, &details, "MAPIDetails") && BindOne(module, &resolve_name, "MAPIResolveName");
}

void MapiLibrary::dispose() {
  Logoff();
  DisposePooled(this);
}

void MapiLibrary::NewMessage(T_ObjectHolder<MailMessage>& out) { NewMailMessage(out, this); }

void MapiLibrary::NewReader(T_ObjectHolder<MailReader>& out, int32_t mode) { NewMailReader(out, this, mode); }

void MapiLibrary::Logon() {
  if (session) return;
  const ULONG_PTR parent = reinterpret_cast<ULONG_PTR>(GetDesktopWindow());
  ULONG result = logon(parent, nullptr, nullptr, MAPI_LOGON_UI, 0, &session);
  if (result != SUCCESS_SUCCESS) result = logon(parent, nullptr, nullptr, MAPI_LOGON_UI | MAPI_NEW_SESSION, 0, &session);
  if (result != SUCCESS_SUCCESS) session = 0;
  MapiResultToMailError(result);
}

ULONG MapiLibrary::Logoff() {
  if (!session) return 0;
  const ULONG result = logoff(session, 0, 0, 0);
  session = 0;
  return result;
}

void NewMapiLibrary(MapiLibraryHolder& out) {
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
