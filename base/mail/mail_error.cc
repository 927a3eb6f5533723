// Simple MAPI results and the library's error values.
#include <windows.h>
#include <mapi.h>

#include "base/mail.h"
#include "mail_internal.h"

namespace {

// Holds the latest value given to KeepMapiResult, success included. It is one plain variable for
// the whole process, neither per thread nor locked, so a reader has to ask before the next result
// is kept.
ULONG g_last_result = 0;

// One row of the lookup: the raw Simple MAPI result and the value thrown for it.
struct ResultMapping {
  ULONG result;
  mail_error_type error;
};

// Each result stands here once, so the order of the rows has no effect. A result without a row is
// thrown as mail_error_unspecified; success needs none because it is answered before the search.
const ResultMapping kMappings[] = {
    {MAPI_USER_ABORT, mail_ns::mail_error_user_abort},
    {MAPI_E_LOGON_FAILURE, mail_ns::mail_error_logon_failure},
    {MAPI_E_DISK_FULL, mail_ns::mail_error_disk_full},
    {MAPI_E_INSUFFICIENT_MEMORY, mail_ns::mail_error_no_memory},
    {MAPI_E_ACCESS_DENIED, mail_ns::mail_error_access_denied},
    {MAPI_E_TOO_MANY_SESSIONS, mail_ns::mail_error_too_many_sessions},
    {MAPI_E_TOO_MANY_FILES, mail_ns::mail_error_too_many_files},
    {MAPI_E_TOO_MANY_RECIPIENTS, mail_ns::mail_error_too_many_recipients},
    {MAPI_E_ATTACHMENT_NOT_FOUND, mail_ns::mail_error_attachment_not_found},
    {MAPI_E_ATTACHMENT_OPEN_FAILURE, mail_ns::mail_error_attachment_open_failure},
    {MAPI_E_ATTACHMENT_WRITE_FAILURE, mail_ns::mail_error_attachment_write_failure},
    {MAPI_E_UNKNOWN_RECIPIENT, mail_ns::mail_error_unknown_recipient},
    {MAPI_E_BAD_RECIPTYPE, mail_ns::mail_error_bad_recipient_type},
    {MAPI_E_NO_MESSAGES, mail_ns::mail_error_no_messages},
    {MAPI_E_INVALID_MESSAGE, mail_ns::mail_error_invalid_message},
    {MAPI_E_TEXT_TOO_LARGE, mail_ns::mail_error_text_too_large},
    {MAPI_E_AMBIGUOUS_RECIPIENT, mail_ns::mail_error_ambiguous_recipient},
    {MAPI_E_MESSAGE_IN_USE, mail_ns::mail_error_message_in_use},
    {MAPI_E_INVALID_RECIPS, mail_ns::mail_error_invalid_recipients},
    {MAPI_E_NOT_SUPPORTED, mail_ns::mail_error_not_supported},
};

// The index is the error value, so a new text must go into the slot of its number. Slots 0 and 14
// are null and read as "unknown error". Neighbouring literals without a comma form one entry: a
// comma inside the text of slot 15 would shift all later texts by one.
const char* const kTexts[] = {
    nullptr,
    "unspecified error",
    "not enough mem",
    "cannot open library",
    "The operation was not supported by the underlying messaging system.",
    "The specified attachment was not found",
    "The specified attachment could not be opened",
    "The type of a recipient was not MAPI_TO, MAPI_CC, or MAPI_BCC",
    "One or more recipients were invalid or did not resolve to any address",
    "The text in the message was too large",
    "There were too many file attachments",
    "There were too many recipients",
    "A recipient did not appear in the address list",
    "The user canceled one of the dialog boxes",
    nullptr,
    "There was no default logon, and the user failed to log on successfully when the logon dialog box "
    "was displayed.",
    "An attachment could not be written to a temporary file because there was not enough space on the "
    "disk.",
    "access denied",
    "The user had too many sessions open simultaneously.",
    "An attachment could not be written to a temporary file. Check directory permissions.",
    "no message",
    "An invalid message identifier was passed in the MessageID parameter.",
    "A recipient matched more than one of the recipient descriptor structures and MAPI_DIALOG was not set",
    "message in use",
};

}  // namespace

namespace mail_ns {

ULONG LastMapiResult() { return g_last_result; }

void KeepMapiResult(ULONG result) { g_last_result = result; }

}  // namespace mail_ns

// The thrown object has the enum's type, so a handler for int32_t does not catch it.
void ThrowMailError(int32_t value) {
  if (value != 0) throw static_cast<mail_error_type>(value);
}

void MapiResultToMailError(ULONG result) {
  // Kept before anything can throw, since several results share one error value: after
  // mail_error_unspecified only LastMapiResult still tells which one it was.
  mail_ns::KeepMapiResult(result);
  if (result == SUCCESS_SUCCESS) return;
  for (const ResultMapping& mapping : kMappings) {
    if (mapping.result == result) throw mapping.error;
  }
  throw mail_ns::mail_error_unspecified;
}

const char* MailErrorText(int32_t value) {
  const int32_t count = static_cast<int32_t>(sizeof(kTexts) / sizeof(kTexts[0]));
  // The range test comes before the table is read. With 24 slots, 23 is the last value looked up;
  // 24, 0 and -1 end up as null, just like an empty slot.
  const char* text = value > 0 && value < count ? kTexts[value] : nullptr;
  return text ? text : "unknown error";
}
