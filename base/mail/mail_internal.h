// Shared by the mail library's files.
#ifndef BASE_MAIL_MAIL_INTERNAL_H
#define BASE_MAIL_MAIL_INTERNAL_H

#include <windows.h>
#include <mapi.h>

#include <new>
#include <utility>

#include "base/handles.h"
#include "base/mail.h"
#include "base/mempool.h"

namespace mail_ns {

// Objects of the library live in the deliverable's simple pool.
template <class T, class... Args>
T* NewPooled(Args&&... args) {
  void* memory = SimplePoolAlloc(SimplePool(), sizeof(T), 0);
  return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void DisposePooled(T* object) {
  object->~T();
  SimplePoolFree(SimplePool(), object);
}

class MapiLibrary : public T_MapiLibrary {
 public:
  ~MapiLibrary() override = default;
  void dispose() override;
  void NewMessage(T_ObjectHolder<MailMessage>& out) override;
  void NewReader(T_ObjectHolder<MailReader>& out, int32_t mode) override;
  void Logon() override;
  ULONG Logoff() override;

  // Binds every entry point; false at the first that is missing.
  bool Bind();

  T_ModuleHandle module;
  // Typed by the system header's declarations (entry_point.h).
  decltype(&::MAPILogon) logon = nullptr;
  decltype(&::MAPILogoff) logoff = nullptr;
  decltype(&::MAPISendMail) send_mail = nullptr;
  decltype(&::MAPISendDocuments) send_documents = nullptr;
  decltype(&::MAPIFindNext) find_next = nullptr;
  decltype(&::MAPIReadMail) read_mail = nullptr;
  decltype(&::MAPISaveMail) save_mail = nullptr;
  decltype(&::MAPIDeleteMail) delete_mail = nullptr;
  decltype(&::MAPIFreeBuffer) free_buffer = nullptr;
  decltype(&::MAPIAddress) address = nullptr;
  decltype(&::MAPIDetails) details = nullptr;
  decltype(&::MAPIResolveName) resolve_name = nullptr;
  LHANDLE session = 0;
};

void NewMailMessage(T_ObjectHolder<MailMessage>& out, MapiLibrary* library);
void NewMailReader(T_ObjectHolder<MailReader>& out, MapiLibrary* library, int32_t mode);

// Keeps the result as the last one without throwing.
void KeepMapiResult(ULONG result);

}  // namespace mail_ns

#endif  // BASE_MAIL_MAIL_INTERNAL_H
