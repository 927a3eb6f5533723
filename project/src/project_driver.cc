// The six driver callbacks of a project node. They are called from inside
// the data tree's exports and answer through their results; nothing thrown
// leaves them.
#include "project_driver.h"

#include <cstring>

#include "project_object.h"
#include "registration.h"

namespace project_ns {
namespace {

constexpr int kUserAreaSize = 8;

// The user area holds the object's address (null when the pool had no block).
T_ProjectObject* ObjectOf(Veltra_DriverHandle handle) {
  T_ProjectObject* object = nullptr;
  memcpy(&object, Veltra_GetObject_h(handle), sizeof(object));
  return object;
}

void SetObject(Veltra_DriverHandle handle, T_ProjectObject* object) {
  memcpy(Veltra_GetObject_h(handle), &object, sizeof(object));
}

void WritePointer(void* buffer, int size, const void* pointer) {
  if (buffer != nullptr && size >= static_cast<int>(sizeof(pointer)))
    memcpy(buffer, &pointer, sizeof(pointer));
}

int Construct(Veltra_DriverHandle handle, Veltra_DriverHandle source) {
  // A copy gets an empty object of its own; the source's iterator stays
  // with the source.
  if (source != nullptr) {
    T_ProjectObject* original = ObjectOf(source);
    SetObject(handle, original ? original->MakeAnother().Take() : nullptr);
  } else {
    SetObject(handle, T_ProjectObject::New().Take());
  }
  return 1;
}

int Destroy(Veltra_DriverHandle handle) {
  T_ObjectHolder<T_ProjectObject> object(ObjectOf(handle));
  SetObject(handle, nullptr);
  return 1;
}

int WriteByType([[maybe_unused]] Veltra_DriverHandle handle, [[maybe_unused]] Veltra_Type type,
                [[maybe_unused]] void* buffer, [[maybe_unused]] int size) {
  return 0;
}

// Request 3: a new iterator on the node becomes the object's, and a handle
// working through it is written into the buffer.
int NewHandle(Veltra_DriverHandle handle, void* buffer, int size) {
  WritePointer(buffer, size, nullptr);
  T_ProjectObject* object = ObjectOf(handle);
  if (object == nullptr || buffer == nullptr || size < kUserAreaSize) return 0;
  Veltra_Iterator iterator = Veltra_AllocIterator_h(handle);
  if (iterator == nullptr) return 0;
  T_ObjectHolder<T_ProjectHandle> made = T_ProjectHandle::New(object->IteratorField());
  if (!made) {
    Veltra_Free_t(iterator);
    return 0;
  }
  object->TakeIterator(iterator);
  WritePointer(buffer, size, made.Take());
  return 1;
}

// Request 2: the node is taken over from a source. The object is kept in
// place, so that handles made earlier stay valid (their iterator addresses
// this same node); a node without one gets a new empty object.
int ResetFromSource(Veltra_DriverHandle handle) {
  if (ObjectOf(handle) != nullptr) return 1;
  SetObject(handle, T_ProjectObject::New().Take());
  return ObjectOf(handle) != nullptr ? 1 : 0;
}

int ReadByType(Veltra_DriverHandle handle, Veltra_Type type, void* buffer, int size) {
  switch (NumberOf(type)) {
    case kRequestGet:
      if (buffer == nullptr || size < kUserAreaSize) return 0;
      WritePointer(buffer, size, ObjectOf(handle));
      return 1;
    case kRequestReadFromIterator:
      return ResetFromSource(handle);
    case kRequestNewHandle:
      return NewHandle(handle, buffer, size);
    default:
      return 0;
  }
}

// Nothing beyond the node's children is stored.
int LoadOrSave([[maybe_unused]] Veltra_DriverHandle handle) { return 1; }

}  // namespace

Veltra_Driver AllocProjectDriver(Veltra_Type type) {
  return Veltra_AllocDirDriver_ysi6(type, nullptr, kUserAreaSize, &Construct, &Destroy, &WriteByType,
                                    &ReadByType, &LoadOrSave, &LoadOrSave);
}

}  // namespace project_ns
