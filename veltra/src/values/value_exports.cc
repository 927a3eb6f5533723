// The value exports: make, read, write and set of the scalar and vector
// kinds, by-type reads and writes, the vector ranges, and the ambivalent
// iterator.
//
// Reads and writes come in the status form: an expected failure (the address
// does not resolve, the node refuses the request) is stored in the status
// word, which the boundary turns into the last error; anything else raises.
#include <cstring>
#include <optional>

#include "core/containers.h"
#include "core/errors.h"
#include "core/export_boundary.h"
#include "core/handles.h"
#include "core/iterator.h"
#include "core/kept_parent.h"
#include "core/path_walker.h"
#include "core/root.h"
#include "core/selector.h"
#include "core/tree_ops.h"
#include "core/tree_shape.h"
#include "values/ambivalent.h"
#include "values/scalar_nodes.h"
#include "values/value_request.h"
#include "values/vector_nodes.h"
#include "veltra/veltra.h"

namespace database {
namespace {

T_Address AddressOf(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return T_Address{FromHandle(iterator), FromHandle(path), text};
}

// The type of a by-type request: the handle's, else the one named by the
// text (a free atom, which compares by its text).
AtomRef RequestTypeAtom(Veltra_Type type, const char* type_name) {
  if (type != nullptr) return AtomRef(RecordOf(type).atom);
  return AtomRef(NewFreeAtom(type_name != nullptr ? type_name : ""));
}

// How a request finds its node: reads resolve the address as it is, writes
// through ResolveForWriting.
using Resolver = AddressedPosition (*)(const T_Address&, int32_t*);

// Runs a value request on the node that `resolve` finds, in the status form:
// a resolution failure and a refused request are stored in `status`; false
// then, and the request did not run (or changed nothing).
template <class Request>
bool RequestWithStatus(Resolver resolve, const T_Address& address, int32_t& status,
                       Request&& request) {
  AddressedPosition at = resolve(address, &status);
  if (!at) return false;
  try {
    request(*at.Get());
  } catch (const error_type& error) {
    status = error.code;
    return false;
  }
  return true;
}

template <class Request>
bool ValueRead(const T_Address& address, int32_t& status, Request&& request) {
  return RequestWithStatus(&ResolveAddress, address, status, request);
}

template <class Request>
bool ValueWrite(const T_Address& address, int32_t& status, Request&& request) {
  return RequestWithStatus(&ResolveForWriting, address, status, request);
}

// The raising form of the same.
template <class Request>
int RaisingRequest(Resolver resolve, const T_Address& address, Request&& request) {
  AddressedPosition at = resolve(address, nullptr);
  request(*at.Get());
  return 1;
}

template <class Request>
int RaisingRead(const T_Address& address, Request&& request) {
  return RaisingRequest(&ResolveAddress, address, request);
}

template <class Request>
int RaisingWrite(const T_Address& address, Request&& request) {
  return RaisingRequest(&ResolveForWriting, address, request);
}

// Makes the node (taken over) at the address in the status form.
int MakeWithStatus(const T_Address& address, NodeHolder node, int32_t& status) {
  InsertAtAddress(address, std::move(node), &status);
  return status == 0 ? 1 : 0;
}

int MakeRaising(const T_Address& address, NodeHolder node) {
  InsertAtAddress(address, std::move(node), nullptr);
  return 1;
}

// Write-or-make: the write, and when it stored any code the make. The answer
// says whether the value was stored.
template <class Write, class Make>
int WriteOrMake(const T_Address& address, int32_t& status, Write&& write, Make&& make) {
  if (ValueWrite(address, status, write)) return 1;
  status = 0;
  make(status);
  return status == 0 ? 1 : 0;
}

// The out-parameter of a read: what the operation gave, 0 after an exception.
template <class T>
void Store(T* out, T value) {
  if (out != nullptr) *out = value;
}

template <class T, class Read>
int ReadNumber(Veltra_Iterator iterator, Veltra_Path path, const char* text, T* out, Read read) {
  return StatusExport(
      0,
      [&](int32_t& status) {
        const T_Address address = AddressOf(iterator, path, text);
        T value = 0;
        const bool done = ValueRead(address, status, [&](T_Position& at) { value = read(at); });
        Store(out, value);
        return done ? 1 : 0;
      },
      [&] { Store(out, T(0)); });
}

template <class Write>
int WriteValue(Veltra_Iterator iterator, Veltra_Path path, const char* text, Write write) {
  return StatusExport(0, [&](int32_t& status) {
    const T_Address address = AddressOf(iterator, path, text);
    return ValueWrite(address, status, write) ? 1 : 0;
  });
}

// The write at a found child; false when it refused.
template <class Write>
bool WriteFound(T_Position& at, Write& write) {
  try {
    write(at);
  } catch (const error_type&) {
    return false;
  }
  return true;
}

// What a make passes for the write: a name it finds is left to the general
// way, which refuses it with its code.
struct NoWrite {};
bool WriteFound(T_Position&, NoWrite&) { return false; }

// Writes the value into the parent's child of that name, found through
// `finder` (a clone of the parent), or inserts a new node in the parent
// under the name. False when the write refused or the insertion failed; the
// general way then gives the failure its code.
template <class Write, class MakeNode>
bool PutInParent(T_Position& parent, T_Position& finder, T_NameAtom& name, Write& write, MakeNode& make) {
  if (finder.Find(name)) return WriteFound(finder, write);
  return parent.Insert(&name, make(), true) == kErrNone;
}

// The same in a kept parent, a "dir" whose own position looks the name up:
// a name it did not find (or that it is known not to hold) is appended
// without a second lookup.
template <class Write, class MakeNode>
bool PutInKeptDir(T_Root::KeptParent& kept, T_ContainerPosition& parent, T_NameAtom& name, Write& write,
                  MakeNode& make) {
  if (!KnownAbsent(kept, parent, name) && parent.Find(name)) return WriteFound(parent, write);
  parent.InsertAbsent(name, make(), true);
  NoteAppended(kept, name);
  return true;
}

// A set by a path text from the root, as a project writes its values, in one
// resolution: the parent is resolved once, the last part looked up in it,
// and the value written there or a new node inserted, as the write and then
// the make would do. False when the address has another form or a step
// fails without a change; the caller then takes the general way, which gives
// every failure its code. Consecutive sets mostly share their parent: a
// parent reached by plain names is kept for the next call (see
// core/kept_parent.h).
template <class Write, class MakeNode>
bool SetThroughParent(const T_Address& address, Write& write, MakeNode& make) {
  if (address.iterator != nullptr || address.path != nullptr || address.text == nullptr) return false;
  T_Root::KeptParent& kept = Root()->LastSetParent();
  AtomRef last;
  PositionHolder parent = TakeKeptParent(kept, address.text, last);
  const bool was_kept = parent != nullptr;
  bool keep = was_kept;
  size_t leading = 0;
  // Made only when the parent is resolved anew (`last` may hold its last part).
  std::optional<T_Path> parsed;
  if (!parent) {
    // An expression anywhere may lead the write elsewhere than the parent
    // it resolves to (an alternative is tried with the parts after it).
    if (ExpressionFlags(address.text) != 0) return false;
    T_Path& parts = parsed.emplace();
    if (!parts.Parse(address.text, &Names()) || parts.IsEmpty()) return false;
    last = AtomRef(&parts.LastPart());
    if (!IsPlainChildName(*last)) return false;
    int32_t error = 0;
    parent = Resolve(&error, nullptr, &parts, nullptr, true);
    if (!parent) return false;
    FollowLinks(parent);
    if (!parent) return false;
    if (parent->AtChild()) {
      PositionHolder inside = parent->Enter();
      if (!inside) return false;
      parent = std::move(inside);
    }
    leading = LeadingTextLength(address.text, *last);
    keep = leading != kNoLeadingText && MayKeepParent(*parent, parts);
  }
  // What the write or the insertion sets off (events, callers' callbacks)
  // may change the tree; the parent is kept only when nothing did.
  const uint64_t shape = ShapeChanges();
  if (was_kept) {
    if (!PutInKeptDir(kept, static_cast<T_ContainerPosition&>(*parent), *last, write, make)) return false;
  } else {
    PositionHolder finder = parent->Clone();
    if (!PutInParent(*parent, *finder, *last, write, make)) return false;
  }
  if (keep && ShapeChanges() == shape && !parent->IsDead()) {
    if (was_kept) {
      kept.inside = std::move(parent);
      kept.shape = shape;
    } else {
      KeepNewParent(kept, std::move(parent), address.text, leading, shape);
    }
    ++kept.next_place;
  }
  return true;
}

template <class Write, class MakeNode>
int SetValue(Veltra_Iterator iterator, Veltra_Path path, const char* text, Write write,
             MakeNode make) {
  return StatusExport(0, [&](int32_t& status) {
    const T_Address address = AddressOf(iterator, path, text);
    if (SetThroughParent(address, write, make)) return 1;
    return WriteOrMake(address, status, write,
                       [&](int32_t& make_status) { MakeWithStatus(address, make(), make_status); });
  });
}

// A make by a path text from the root takes the way of a set that finds no
// child of its name, kept parent and fill of a new dir included; it answers
// true when it made the node.
template <class MakeNode>
bool MakeThroughParent(const T_Address& address, MakeNode& make) {
  NoWrite no_write;
  return SetThroughParent(address, no_write, make);
}

template <class MakeNode>
int MakeValue(Veltra_Iterator iterator, Veltra_Path path, const char* text, MakeNode make) {
  return StatusExport(0, [&](int32_t& status) {
    const T_Address address = AddressOf(iterator, path, text);
    if (MakeThroughParent(address, make)) return 1;
    return MakeWithStatus(address, make(), status);
  });
}

// The same in the raising form.
template <class MakeNode>
int MakeValueRaising(Veltra_Iterator iterator, Veltra_Path path, const char* text, MakeNode make) {
  return RaisingExport(0, [&] {
    const T_Address address = AddressOf(iterator, path, text);
    if (MakeThroughParent(address, make)) return 1;
    return MakeRaising(address, make());
  });
}

}  // namespace
}  // namespace database

using namespace database;

// ---------------------------------------------------------------------------
// Making value nodes

int Veltra_Make32Bit_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text, int value) {
  return MakeValue(iterator, path, text, [&] { return NewIntNode(value); });
}

int Veltra_Make1Bit_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text, int value) {
  return MakeValue(iterator, path, text, [&] { return NewIntNode(value != 0 ? 1 : 0); });
}

int Veltra_Make64Bit_tpsq(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                          int64_t value) {
  return MakeValue(iterator, path, text, [&] { return NewQuadNode(value); });
}

int Veltra_MakeFloat_tpsf(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                          double value) {
  return MakeValue(iterator, path, text, [&] { return NewFloatNode(value); });
}

int Veltra_MakeString_tpss(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                           const char* value) {
  return MakeValue(iterator, path, text, [&] { return NewStringNode(value ? value : ""); });
}

int Veltra_MakeTypeString_tpsys(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                                Veltra_Type type, const char* type_name) {
  return MakeValueRaising(iterator, path, text, [&] {
    return type != nullptr ? NewTypeNodeFromAtom(RecordOf(type).atom)
                           : NewTypeNode(type_name ? type_name : "");
  });
}

int Veltra_MakeBin_tpssi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                         const void* data, int count) {
  return MakeValueRaising(iterator, path, text, [&] { return NewBinNode(data, count); });
}

int Veltra_MakeIntVec_tpssi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                            const int* data, int count) {
  return MakeValueRaising(iterator, path, text,
                          [&] { return NewIntVecNode(reinterpret_cast<const int32_t*>(data), count); });
}

// ---------------------------------------------------------------------------
// Reads

int Veltra_ReadSize_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text, int* size) {
  return ReadNumber<int>(iterator, path, text, size, ReadValueSize);
}

int Veltra_Read32Bit_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                          int* value) {
  return ReadNumber<int>(iterator, path, text, value, ReadInt32Value);
}

int Veltra_Read1Bit_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text, int* value) {
  return ReadNumber<int>(iterator, path, text, value,
                         [](T_Position& at) { return ReadInt32Value(at) != 0 ? 1 : 0; });
}

int Veltra_Read64Bit_tpsq(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                          int64_t* value) {
  return ReadNumber<int64_t>(iterator, path, text, value, ReadInt64Value);
}

int Veltra_ReadFloat_tpsf(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                          double* value) {
  return ReadNumber<double>(iterator, path, text, value, ReadDoubleValue);
}

int Veltra_ReadString_tpssi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                            char* buffer, int size) {
  auto empty = [&] {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
  };
  return StatusExport(
      0,
      [&](int32_t& status) {
        const T_Address address = AddressOf(iterator, path, text);
        AddressedPosition at = ResolveAddress(address, &status);
        if (!at) {
          empty();
          return 0;
        }
        try {
          ReadTextValue(*at.Get(), buffer, size);
        } catch (const error_type& error) {
          status = error.code;
          return 0;
        }
        return 1;
      },
      empty);
}

int Veltra_ReadBin_tpssi(Veltra_Iterator iterator, Veltra_Path path, const char* text, void* buffer,
                         int size) {
  return StatusExport(0, [&](int32_t& status) {
    const T_Address address = AddressOf(iterator, path, text);
    return ValueRead(address, status, [&](T_Position& at) { ReadBinValue(at, buffer, size); }) ? 1
                                                                                               : 0;
  });
}

int Veltra_Read_tpsyssi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                        Veltra_Type type, const char* type_name, void* buffer, int size) {
  return RaisingExport(0, [&] {
    const T_Address address = AddressOf(iterator, path, text);
    AtomRef atom = RequestTypeAtom(type, type_name);
    return RaisingRead(address,
                       [&](T_Position& at) { ReadTypedValue(at, atom.Get(), buffer, size); });
  });
}

// ---------------------------------------------------------------------------
// Writes

int Veltra_Write32Bit_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                           int value) {
  return WriteValue(iterator, path, text, [&](T_Position& at) { WriteInt32Value(at, value); });
}

int Veltra_Write64Bit_tpsq(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                           int64_t value) {
  return WriteValue(iterator, path, text, [&](T_Position& at) { WriteInt64Value(at, value); });
}

int Veltra_WriteFloat_tpsf(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                           double value) {
  return WriteValue(iterator, path, text, [&](T_Position& at) { WriteDoubleValue(at, value); });
}

int Veltra_WriteString_tpssi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                             const char* value, int length) {
  return WriteValue(iterator, path, text,
                    [&](T_Position& at) { WriteTextValue(at, value, length); });
}

int Veltra_WriteBin_tpssi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                          const void* data, int count) {
  return WriteValue(iterator, path, text, [&](T_Position& at) { WriteBinValue(at, data, count); });
}

int Veltra_Write_tpsyssi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                         Veltra_Type type, const char* type_name, const void* data, int size) {
  return RaisingExport(0, [&] {
    const T_Address address = AddressOf(iterator, path, text);
    AtomRef atom = RequestTypeAtom(type, type_name);
    return RaisingWrite(address,
                        [&](T_Position& at) { WriteTypedValue(at, atom.Get(), data, size); });
  });
}

// ---------------------------------------------------------------------------
// Write or make

int Veltra_Set32Bit_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text, int value) {
  return SetValue(
      iterator, path, text, [&](T_Position& at) { WriteInt32Value(at, value); },
      [&] { return NewIntNode(value); });
}

int Veltra_Set1Bit_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text, int value) {
  return SetValue(
      iterator, path, text, [&](T_Position& at) { WriteInt32Value(at, value); },
      [&] { return NewIntNode(value != 0 ? 1 : 0); });
}

int Veltra_Set64Bit_tpsq(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                         int64_t value) {
  return SetValue(
      iterator, path, text, [&](T_Position& at) { WriteInt64Value(at, value); },
      [&] { return NewQuadNode(value); });
}

int Veltra_SetFloat_tpsf(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                         double value) {
  return SetValue(
      iterator, path, text, [&](T_Position& at) { WriteDoubleValue(at, value); },
      [&] { return NewFloatNode(value); });
}

int Veltra_SetCString_tpss(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                           const char* value) {
  return SetValue(
      iterator, path, text, [&](T_Position& at) { WriteTextValue(at, value, -1); },
      [&] { return NewStringNode(value ? value : ""); });
}

int Veltra_SetBin_tpssi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                        const void* data, int count) {
  return StatusExport(0, [&](int32_t& status) {
    const T_Address address = AddressOf(iterator, path, text);
    return WriteOrMake(
        address, status, [&](T_Position& at) { WriteBinValue(at, data, count); },
        [&](int32_t&) { MakeRaising(address, NewBinNode(data, count)); });
  });
}

// ---------------------------------------------------------------------------
// Vector ranges

namespace {

int RangeCheckout(Veltra_Iterator iterator, Veltra_Path path, const char* text, VectorType type,
                  int offset, void* buffer, int count) {
  return RaisingExport(0, [&] {
    const T_Address address = AddressOf(iterator, path, text);
    return RaisingRead(address,
                       [&](T_Position& at) { CheckoutVector(at, type, offset, buffer, count); });
  });
}

int RangeInsert(Veltra_Iterator iterator, Veltra_Path path, const char* text, VectorType type,
                bool overwrite, int offset, const void* data, int count) {
  return RaisingExport(0, [&] {
    const T_Address address = AddressOf(iterator, path, text);
    return RaisingWrite(address, [&](T_Position& at) {
      if (overwrite) {
        OverwriteVector(at, type, offset, data, count);
      } else {
        InsertVector(at, type, offset, data, count);
      }
    });
  });
}

int RangeRemove(Veltra_Iterator iterator, Veltra_Path path, const char* text, VectorType type,
                int offset, int count) {
  return RaisingExport(0, [&] {
    const T_Address address = AddressOf(iterator, path, text);
    return RaisingWrite(address, [&](T_Position& at) { RemoveVector(at, type, offset, count); });
  });
}

int RangeFind(Veltra_Iterator iterator, Veltra_Path path, const char* text, VectorType type,
              int offset, int candidates, int step, const void* pattern, int length, int* found) {
  return RaisingExport(
      0,
      [&] {
        const T_Address address = AddressOf(iterator, path, text);
        int32_t result = -1;
        RaisingRead(address, [&](T_Position& at) {
          result = FindInVector(at, type, offset, candidates, step, pattern, length);
        });
        Store(found, static_cast<int>(result));
        return 1;
      },
      [&] { Store(found, -1); });
}

}  // namespace

int Veltra_CheckoutBin_tpsisi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                              int offset, void* buffer, int count) {
  return RangeCheckout(iterator, path, text, VectorType::kBin, offset, buffer, count);
}

int Veltra_InsertBin_tpsisi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                            int offset, const void* data, int count) {
  return RangeInsert(iterator, path, text, VectorType::kBin, false, offset, data, count);
}

int Veltra_OverwriteBin_tpsisi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                               int offset, const void* data, int count) {
  return RangeInsert(iterator, path, text, VectorType::kBin, true, offset, data, count);
}

int Veltra_RemoveBin_tpsii(Veltra_Iterator iterator, Veltra_Path path, const char* text, int offset,
                           int count) {
  return RangeRemove(iterator, path, text, VectorType::kBin, offset, count);
}

int Veltra_FindBin_tpsiiisii(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                             int offset, int candidates, int step, const void* pattern, int length,
                             int* found) {
  return RangeFind(iterator, path, text, VectorType::kBin, offset, candidates, step, pattern,
                   length, found);
}

int Veltra_CheckoutInt_tpsisi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                              int offset, int* buffer, int count) {
  return RangeCheckout(iterator, path, text, VectorType::kIntVec, offset, buffer, count);
}

int Veltra_InsertInt_tpsisi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                            int offset, const int* data, int count) {
  return RangeInsert(iterator, path, text, VectorType::kIntVec, false, offset, data, count);
}

int Veltra_OverwriteInt_tpsisi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                               int offset, const int* data, int count) {
  return RangeInsert(iterator, path, text, VectorType::kIntVec, true, offset, data, count);
}

int Veltra_RemoveInt_tpsii(Veltra_Iterator iterator, Veltra_Path path, const char* text, int offset,
                           int count) {
  return RangeRemove(iterator, path, text, VectorType::kIntVec, offset, count);
}

int Veltra_FindInt_tpsiiisii(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                             int offset, int candidates, int step, const int* pattern, int length,
                             int* found) {
  return RangeFind(iterator, path, text, VectorType::kIntVec, offset, candidates, step, pattern,
                   length, found);
}

// Also exported as Veltra_ResizeInt_tpsi: the node's kind decides.
int Veltra_ResizeBin_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text, int size) {
  return RaisingExport(
      0, [&] {
        return RaisingWrite(AddressOf(iterator, path, text),
                            [&](T_Position& at) { ResizeValue(at, size); });
      });
}

// ---------------------------------------------------------------------------
// The ambivalent iterator

Veltra_Iterator Veltra_AllocAmbivalentIterator(void) {
  return RaisingExport<Veltra_Iterator>(nullptr, [] {
    return ToHandle(NewIteratorHandle(PositionHolder(new T_AmbivalentPosition)));
  });
}

int Veltra_AddAmbivalentIterator_ttps(Veltra_Iterator ambivalent, Veltra_Iterator iterator,
                                      Veltra_Path path, const char* text) {
  return RaisingExport(0, [&] {
    const T_Address address = AddressOf(iterator, path, text);
    if (ambivalent == nullptr) ThrowDatabaseError(kErrGeneral);
    AddressedPosition at = ResolveAddress(address, nullptr);
    AddAmbivalentMember(*RecordOf(ambivalent).position, at->Clone());
    return 1;
  });
}
