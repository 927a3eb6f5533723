// Type handle and selector exports.
#include <cstring>

#include "core/errors.h"
#include "core/export_boundary.h"
#include "core/handles.h"
#include "core/root.h"
#include "core/selector.h"
#include "veltra/veltra.h"

using namespace database;

namespace {

// The registry entry that stands for (handle or text): the handle's entry,
// or the text found or added in the registry.
T_NameRegistryEntry* KeyFor(Veltra_Type type, const char* text) {
  if (type != nullptr) {
    T_NameAtom& atom = *RecordOf(type).atom;
    if (!atom.HasOwnText()) return atom.entry;
    return Names().FindOrAdd(atom.Text());
  }
  return Names().FindOrAdd(text != nullptr ? text : "");
}

Veltra_Type NewBoundTypeHandle(T_NameRegistryEntry* entry) {
  AtomRef atom(NewBoundAtom(entry));
  return ToHandle(T_TypeHandle::New(atom.Get()));
}

}  // namespace

Veltra_Type Veltra_AllocType_si(const char* text, int) {
  return RaisingExport<Veltra_Type>(nullptr, [&] {
    return NewBoundTypeHandle(Names().FindOrAdd(text != nullptr ? text : ""));
  });
}

Veltra_Type Veltra_AllocType_li(Veltra_Selector selector, int id) {
  bool missing = false;
  Veltra_Type type = RaisingExport<Veltra_Type>(nullptr, [&]() -> Veltra_Type {
    T_NameRegistryEntry* key = RecordOf(selector).KeyOf(id);
    if (key == nullptr) {
      missing = true;
      return nullptr;
    }
    return NewBoundTypeHandle(key);
  });
  if (missing) SetLastPublicError(kPublicNotFound);
  return type;
}

Veltra_Type Veltra_Clone_y(Veltra_Type type) {
  return RaisingExport<Veltra_Type>(nullptr, [&] {
    return ToHandle(T_TypeHandle::New(RecordOf(type).atom));
  });
}

void Veltra_Free_y(Veltra_Type type) {
  ClearingExport(0, [&] {
    T_TypeHandle* record = FromHandle(type);
    if (record == nullptr) return 0;
    // A callback may free the type handle of the call running it (whose
    // name the call still reads).
    RemoveLiveHandle(record);
    FreeAfterCalls([](void* record) { T_TypeHandle::Free(static_cast<T_TypeHandle*>(record)); }, record);
    return 0;
  });
}

int Veltra_ReadString_ysi(Veltra_Type type, char* buffer, int size) {
  return RaisingExport(0, [&] {
    const T_NameAtom& atom = *RecordOf(type).atom;
    RequireMemory(buffer, size);
    const uint64_t length = atom.Length();
    // The size is taken with its sign as an unsigned width, so a negative
    // size passes as a huge one, as the callers have always seen it.
    if (length >= static_cast<uint64_t>(static_cast<int64_t>(size))) {
      ThrowDatabaseError(kErrBufferTooSmall);
    }
    std::memcpy(buffer, atom.Text(), length + 1);
    return 1;
  }, [&] {
    if (buffer != nullptr) buffer[0] = 0;
  });
}

int Veltra_IsEqual_yy(Veltra_Type a, Veltra_Type b) {
  return ClearingExport(0, [&] { return AtomsEqual(*RecordOf(a).atom, *RecordOf(b).atom) ? 1 : 0; });
}

int Veltra_IsEqual_ys(Veltra_Type type, const char* text) {
  return ClearingExport(0, [&] {
    return std::strcmp(RecordOf(type).atom->Text(), text != nullptr ? text : "") == 0 ? 1 : 0;
  });
}

Veltra_Selector Veltra_AllocSelector(void) {
  return RaisingExport<Veltra_Selector>(nullptr, [] { return ToHandle(T_Selector::New()); });
}

void Veltra_Free_l(Veltra_Selector selector) {
  ClearingExport(0, [&] {
    T_Selector::Release(FromHandle(selector));
    return 0;
  });
}

int Veltra_Append_lysi(Veltra_Selector selector, Veltra_Type type, const char* text, int id) {
  return ClearingExport(0, [&] { return RecordOf(selector).Append(KeyFor(type, text), id) ? 1 : 0; });
}

int Veltra_ObtainID_lys(Veltra_Selector selector, Veltra_Type type, const char* text) {
  return ClearingExport(-1, [&] { return RecordOf(selector).Obtain(KeyFor(type, text)); });
}

int Veltra_SelectorID_lys(Veltra_Selector selector, Veltra_Type type, const char* text) {
  return ClearingExport(-1, [&] {
    T_Selector& table = RecordOf(selector);
    if (table.Count() == 0) return -1;
    const T_NameAtom* atom = type != nullptr ? RecordOf(type).atom : nullptr;
    if (atom != nullptr && !atom->HasOwnText()) return table.IdOf(atom->entry);
    // A text the registry does not know cannot be in any selector.
    const char* name = atom != nullptr ? atom->Text() : (text != nullptr ? text : "");
    return table.IdOf(Names().Find(name));
  });
}

int Veltra_SelectorID_li(Veltra_Selector selector, int index) {
  return ClearingExport(-1, [&] { return RecordOf(selector).IdAt(index); });
}

int Veltra_NumOf_l(Veltra_Selector selector) {
  return ClearingExport(0, [&] { return RecordOf(selector).Count(); });
}
