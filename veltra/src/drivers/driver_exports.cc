// The exports of drivers and of the handle their callbacks receive.
#include <windows.h>

#include "core/errors.h"
#include "core/export_boundary.h"
#include "core/handles.h"
#include "core/iterator.h"
#include "core/root.h"
#include "core/selector.h"
#include "drivers/driver.h"
#include "streams/stream_persistent.h"

namespace database {
namespace {

// A driver handle lives only while the library calls one of the driver's
// callbacks with it; any other is refused (code 1).
T_DriverHandle* FromHandle(Veltra_DriverHandle handle) {
  if (handle != nullptr) CheckLiveHandle(handle, HandleKind::kDriverHandle);
  return reinterpret_cast<T_DriverHandle*>(handle);
}

Veltra_Driver RegisterDriver(Veltra_Type type, const char* name, int user_size, T_Driver::Kind kind,
                             Veltra_DriverMakeCallback make, Veltra_DriverCallback destroy,
                             Veltra_DriverValueCallback write, Veltra_DriverValueCallback read,
                             Veltra_DriverCallback load, Veltra_DriverCallback save) {
  return RaisingExport<Veltra_Driver>(nullptr, [&]() -> Veltra_Driver {
    if (!Root()) ThrowDatabaseError(kErrGeneral);
    // A type handle is one cell holding its atom.
    const char* text = type ? RecordOf(type).atom->Text() : name;
    if (!text || !make || !destroy || !write || !read || !load || !save) {
      ThrowDatabaseError(kErrGeneral);
    }
    // Bound to the name registry unless it is a name expression.
    AtomRef atom(NewFreeAtom(text));
    BindAtom(*atom, Names());
    T_TypeFactory* driver =
        new T_Driver(atom.Get(), kind, user_size, make, destroy, write, read, load, save);
    try {
      Types().Register(driver);
    } catch (...) {
      delete driver;
      throw;
    }
    return reinterpret_cast<Veltra_Driver>(driver);
  });
}

}  // namespace
}  // namespace database

using namespace database;

Veltra_Driver Veltra_AllocDriver_ysi6(Veltra_Type type, const char* name, int user_size,
                                      Veltra_DriverMakeCallback make, Veltra_DriverCallback destroy,
                                      Veltra_DriverValueCallback write,
                                      Veltra_DriverValueCallback read, Veltra_DriverCallback load,
                                      Veltra_DriverCallback save) {
  return RegisterDriver(type, name, user_size, T_Driver::Kind::kValue, make, destroy, write, read,
                        load, save);
}

Veltra_Driver Veltra_AllocDirDriver_ysi6(Veltra_Type type, const char* name, int user_size,
                                         Veltra_DriverMakeCallback make,
                                         Veltra_DriverCallback destroy,
                                         Veltra_DriverValueCallback write,
                                         Veltra_DriverValueCallback read,
                                         Veltra_DriverCallback load, Veltra_DriverCallback save) {
  return RegisterDriver(type, name, user_size, T_Driver::Kind::kDirectory, make, destroy, write,
                        read, load, save);
}

int Veltra_Free_d(Veltra_Driver driver) {
  return ClearingExport(0, [driver] {
    // Only a registered driver is touched: a freed one is not in the list.
    if (!driver || !Root()) return 0;
    return Types().Unregister(reinterpret_cast<T_TypeFactory*>(driver)) ? 1 : 0;
  });
}

void* Veltra_GetObject_h(Veltra_DriverHandle handle) {
  // Sets no last error: a handle that is no live one has no object.
  if (!IsLiveHandle(handle, HandleKind::kDriverHandle)) return nullptr;
  return reinterpret_cast<T_DriverHandle*>(handle)->object;
}

Veltra_Iterator Veltra_AllocIterator_h(Veltra_DriverHandle handle) {
  return RaisingExport<Veltra_Iterator>(nullptr, [&] {
    if (!handle) ThrowDatabaseError(kErrGeneral);
    // A directory driver's node opens a position inside it; a value-like
    // node has none, and no iterator is made for it.
    // A node removed during the callback leaves the handle without one.
    T_Node* node = FromHandle(handle)->node;
    if (node == nullptr) ThrowDatabaseError(kErrGeneral);
    PositionHolder inside = node->OpenPosition(nullptr);
    return ToHandle(NewIteratorHandle(std::move(inside)));
  });
}

int Veltra_Read_hsi(Veltra_DriverHandle handle, void* buffer, int count) {
  return RaisingExport<int>(0, [&] {
    T_PIStream* stream = handle ? FromHandle(handle)->input : nullptr;
    if (!stream || count < 0 || (count > 0 && !buffer)) ThrowDatabaseError(kErrGeneral);
    // More than the record holds would read the bytes of what follows it.
    int64_t left = stream->BytesLeft();
    if (left >= 0 && count > left) ThrowDatabaseError(kErrGeneral);
    try {
      stream->ReadBytes(buffer, count);
    } catch (const int_exception_type<T_PIStream>&) {
      ThrowDatabaseError(kErrGeneral);
    }
    return 1;
  });
}

int Veltra_Write_hsi(Veltra_DriverHandle handle, const void* bytes, int count) {
  return RaisingExport<int>(0, [&] {
    T_POStream* stream = handle ? FromHandle(handle)->output : nullptr;
    if (!stream || count < 0 || (count > 0 && !bytes)) ThrowDatabaseError(kErrGeneral);
    try {
      stream->WriteBytes(bytes, count);
    } catch (const int_exception_type<T_POStream>&) {
      ThrowDatabaseError(kErrGeneral);
    }
    return 1;
  });
}
