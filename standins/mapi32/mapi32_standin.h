// The control interface of the recording "MAPI32.DLL": tests find these
// exports in the loaded DLL with GetProcAddress.
//
// Every Simple MAPI call is written to a log as one line (the message of
// MAPISendMail with one more line per part); texts show as "..." with line
// feeds as \n, and null as null. A call answers the next result scripted
// for its entry point, or 0; MAPILogon hands out session numbers 1, 2, ...
// The inbox holds the messages added in order.
#ifndef STANDINS_MAPI32_MAPI32_STANDIN_H
#define STANDINS_MAPI32_MAPI32_STANDIN_H

#include <windows.h>

#include <cstddef>

extern "C" {
// Forgets the log, the scripts, the sessions, the inbox and the send folder.
using StandinMapiResetFn = void (*)();
// Queues a result for the next call of the entry point ("MAPISendMail", ...).
using StandinMapiScriptFn = void (*)(const char* function, ULONG result);
// Copies the log (cut to the size, terminated); answers its whole length.
using StandinMapiLogFn = size_t (*)(char* buffer, size_t size);
// Adds an inbox message. People are "Name <address>" ("Name" or "<address>"
// alone); recipients are "class:person" joined by ";"; files are
// "path|name" joined by ";" (an empty part is null).
using StandinMapiAddMessageFn = void (*)(const char* id, const char* subject, const char* note,
                                         const char* from, const char* recipients, const char* files);
// MAPISendMail makes this folder current, as a mail client may do; null: none.
using StandinMapiSetSendFolderFn = void (*)(const char* folder);
// Buffers of MAPIReadMail not yet given back with MAPIFreeBuffer.
using StandinMapiOpenBuffersFn = int (*)();
}

#endif  // STANDINS_MAPI32_MAPI32_STANDIN_H
