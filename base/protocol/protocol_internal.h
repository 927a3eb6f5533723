// Shared by the protocol writer's files.
#ifndef BASE_PROTOCOL_PROTOCOL_INTERNAL_H
#define BASE_PROTOCOL_PROTOCOL_INTERNAL_H

#include "base/protocol.h"

// Closes the file when it is open; the caller holds the lock.
void ProtocolCloseFile(T_Protocol* protocol);

#endif  // BASE_PROTOCOL_PROTOCOL_INTERNAL_H
