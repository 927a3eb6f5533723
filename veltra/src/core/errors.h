// Errors of the data tree library.
//
// Inside the library a failure is raised as database::error_type, which holds
// one internal code and nothing else; only the export boundary catches it.
// Callers of the library see one library-wide last error holding a public
// code; the two maps translate between the code sets.
#ifndef VELTRA_SRC_CORE_ERRORS_H_
#define VELTRA_SRC_CORE_ERRORS_H_

#include <cstdint>

namespace database {

// Internal codes.
enum InternalError : int32_t {
  kErrNone = 0,
  kErrGeneral = 1,           // no current element, bad escape digit, refused path edit
  kErrReadType = 2,          // value read in a type the node cannot give
  kErrWriteType = 3,         // value written in a type the node does not accept
  kErrNotFound = 4,          // a path part or expression does not resolve
  kErrCannotEnter = 5,       // the node has no inside, or a link leads nowhere
  kErrBadStream = 6,         // not a stream of this library, or it gave no node
  kErrNotEmpty = 7,          // container still has children, removal not forced
  kErrNoParent = 8,
  kErrOpenStream = 9,        // stream file cannot be opened
  kErrReadStream = 10,
  kErrWriteStream = 11,
  kErrExists = 12,           // a node of that name already exists
  kErrNotSupported = 13,     // the node's kind does not support the operation
  kErrDriver9 = 14,          // a driver callback reported public code 9
  kErrBufferTooSmall = 15,
  kErrNoLinkTarget = 16,
  kErrUnknownType = 17,      // no factory for the type
  kErrWrongKind = 18,        // another kind or format type than needed
  kErrConnectedElsewhere = 19,
  kErrPositionRange = 20,    // position or count outside a container's children
  kErrVectorRange = 21,
  kErrNameIndex = 22,        // name index outside a path object
  kErrDriver17 = 23,         // a driver callback reported public code 17
  kErrAlreadyReplied = 24,
};

// Public codes that exports set directly, not through the map.
constexpr int32_t kPublicGeneral = 1;
constexpr int32_t kPublicSubPathTooLong = 2;
constexpr int32_t kPublicNotFound = 3;

// The internal error object, thrown by value and caught by constant reference
// at the export boundary.
struct error_type {
  InternalError code;
};

// Raises the internal error object with `code`.
[[noreturn]] void ThrowDatabaseError(InternalError code);

// A caller's memory said to hold `size` bytes or elements: null with any
// size but 0 is refused with code 1 before anything is read or written.
inline void RequireMemory(const void* memory, int64_t size) {
  if (memory == nullptr && size != 0) ThrowDatabaseError(kErrGeneral);
}

// Internal code -> public code; every code it does not know gives 1.
int32_t InternalToPublicError(int32_t internal);
// Public code -> internal code; every code it does not know gives 1.
InternalError PublicToInternalError(int32_t public_code);

// The library-wide last error (a public code), a plain global: the library is
// used from one thread at a time.
// Inline: every export sets it.
inline int32_t g_last_error = 0;
inline int32_t LastPublicError() { return g_last_error; }
inline void SetLastPublicError(int32_t public_code) { g_last_error = public_code; }
inline void SetLastInternalError(int32_t internal) {
  SetLastPublicError(internal == 0 ? 0 : InternalToPublicError(internal));
}

}  // namespace database

#endif  // VELTRA_SRC_CORE_ERRORS_H_
