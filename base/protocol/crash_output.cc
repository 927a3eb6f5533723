// The crash reporter's text as plain protocol messages.
#include "base/crashreport.h"
#include "base/protocol.h"

namespace {

void ToProtocol(const char* text) {
  ProtocolPrintfClose(TheProtocol(), nullptr, "", "%s", text);
}

}  // namespace

void SetCrashReportOutput(bool on) { SetCrashReportOutputRoutine(on ? ToProtocol : nullptr); }
