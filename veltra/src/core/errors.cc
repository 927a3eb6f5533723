/*
 * Raises the internal error object and translates codes between the internal and the public set
 * through two constant tables indexed by code. Several internal codes share one public code, so
 * going out and back can change a code: kErrReadType (2) becomes public 4, which comes back as
 * kErrWrongKind (18).
 */
#include "core/errors.h"

namespace database {
namespace {

// Public code of each internal code 0..24.
constexpr int32_t kPublicOf[] = {0, 1, 4,  4, 3, 4,  4,  5,  6,  3,  1,  1,  7,
                                 8, 9, 10, 11, 12, 4, 13, 14, 15, 16, 17, 18};
// Internal code of each public code 0..18; public 1 and 2 have no own code.
constexpr InternalError kInternalOf[] = {
    kErrNone,         kErrGeneral,        kErrGeneral,       kErrNotFound,
    kErrWrongKind,    kErrNotEmpty,       kErrNoParent,      kErrExists,
    kErrNotSupported, kErrDriver9,        kErrBufferTooSmall, kErrNoLinkTarget,
    kErrUnknownType,  kErrConnectedElsewhere, kErrPositionRange, kErrVectorRange,
    kErrNameIndex,    kErrDriver17,       kErrAlreadyReplied};

}  // namespace

void ThrowDatabaseError(InternalError code) { throw error_type{code}; }

int32_t InternalToPublicError(int32_t internal) {
  // The limit comes from the table's own size; the negative check must come first, as the code is
  // used as an index.
  if (internal < 0 || internal >= static_cast<int32_t>(sizeof kPublicOf / sizeof kPublicOf[0])) {
    return kPublicGeneral;
  }
  return kPublicOf[internal];
}

InternalError PublicToInternalError(int32_t public_code) {
  if (public_code < 0 ||
      public_code >= static_cast<int32_t>(sizeof kInternalOf / sizeof kInternalOf[0])) {
    return kErrGeneral;
  }
  return kInternalOf[public_code];
}

}  // namespace database
