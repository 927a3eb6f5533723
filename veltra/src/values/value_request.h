// Value requests: the one road by which every value read and write reaches a
// node.
//
// A value operation never touches a node's fields. It builds a request that
// says what is wanted (op), in which form (kind and type atom) and where the
// data lies (payload), and hands it to the designated node through its
// position; the node kind decides what it answers and how it converts. A
// request it cannot answer raises the internal error.
#ifndef VELTRA_SRC_VALUES_VALUE_REQUEST_H_
#define VELTRA_SRC_VALUES_VALUE_REQUEST_H_

#include <cstdint>

#include "base/string.h"
#include "core/name_atom.h"

namespace database {

class T_Position;
class T_Path;

enum RequestOp : int32_t {
  OpValue = 0,      // the whole value, in the form of kind (or the atom when kind is 0)
  OpSize = 1,       // read: the size; write: resize
  OpInsert = 2,     // vector elements in
  OpOverwrite = 3,  // vector elements over
  OpRemove = 4,     // vector elements out
  OpCheckout = 5,   // vector elements copied out
  OpFind = 6,       // search a vector for a pattern
};

// The payload form of an OpValue request. The issuers always put the
// matching atom beside a kind (kind 1 with "int", ...), so a node may test
// either.
enum ValueKind : int32_t {
  KindByType = 0,  // decided by the atom
  KindInt32 = 1,
  KindDouble = 2,
  KindText = 3,
  KindInt64 = 4,
};

struct T_RequestHeader {
  int32_t op;
  AtomRef type;  // counted for the life of the request; may be empty
  int32_t kind;
  // Set only by the library's own add-member request to an ambivalent
  // position; no caller's request can carry it.
  bool from_library = false;
};

struct T_ValueRequest {
  T_RequestHeader* header;
  void* payload;

  int32_t Op() const { return header->op; }
  int32_t Kind() const { return header->kind; }
  // True when the request's atom equals the atom (false without one).
  bool HasType(const T_NameAtom* atom) const;
  template <class T>
  T& Payload() const {
    return *static_cast<T*>(payload);
  }
};

// KindText and the "string" atom. A read fills the caller's buffer (size
// includes the terminator); a write takes a terminated text (null is the
// empty text) and the built-in nodes do not read the size.
struct T_TextBuffer {
  char* text;
  int32_t size;
};

// The "bin" atom and every by-type request: bytes and their count.
struct T_DataBuffer {
  void* data;
  int32_t size;
};

// Range requests; offsets and counts in elements, negative ones count from
// the end.
struct T_RangeArgs {
  int32_t offset;
  void* data;  // elements to store (null: zeros), or the checkout buffer
  int32_t count;
};

struct T_FindArgs {
  int32_t offset;
  const void* pattern;
  int32_t pattern_length;
  int32_t candidates;  // negative: as many as fit
  int32_t step;
  int32_t result;  // -1, or the element index of the first match
};

// The vector kinds that range requests name.
enum class VectorType { kBin, kIntVec };

// The issuing functions. Each takes the position of the node meant; all but
// the link text and link path functions first follow links from it (to a
// position of their own; the caller's position does not move), and no node
// at the end is code 4. Writes send the set event through the position.
int32_t ReadValueSize(T_Position& at);
void ResizeValue(T_Position& at, int32_t size);
int32_t ReadInt32Value(T_Position& at);
void WriteInt32Value(T_Position& at, int32_t value);
int64_t ReadInt64Value(T_Position& at);
void WriteInt64Value(T_Position& at, int64_t value);
double ReadDoubleValue(T_Position& at);
void WriteDoubleValue(T_Position& at, double value);
void ReadTextValue(T_Position& at, char* buffer, int32_t size);
void WriteTextValue(T_Position& at, const char* text, int32_t length);
void ReadBinValue(T_Position& at, void* buffer, int32_t size);
void WriteBinValue(T_Position& at, const void* data, int32_t size);
void ReadTypedValue(T_Position& at, T_NameAtom* type, void* buffer, int32_t size);
void WriteTypedValue(T_Position& at, T_NameAtom* type, const void* data, int32_t size);
void ReadLinkText(T_Position& at, char* buffer, int32_t size);
void WriteLinkPath(T_Position& at, T_Path* path);
void CheckoutVector(T_Position& at, VectorType type, int32_t offset, void* buffer, int32_t count);
void InsertVector(T_Position& at, VectorType type, int32_t offset, const void* data, int32_t count);
void OverwriteVector(T_Position& at, VectorType type, int32_t offset, const void* data,
                     int32_t count);
void RemoveVector(T_Position& at, VectorType type, int32_t offset, int32_t count);
int32_t FindInVector(T_Position& at, VectorType type, int32_t offset, int32_t candidates,
                     int32_t step, const void* pattern, int32_t pattern_length);
// The value as text, whatever its kind, in a new string of the default pool
// (the variables of path expressions).
T_String ReadValueAsString(T_Position& at);

}  // namespace database

#endif  // VELTRA_SRC_VALUES_VALUE_REQUEST_H_
