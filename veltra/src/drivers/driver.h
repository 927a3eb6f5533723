// Drivers: node types of the libraries that use the tree. A driver is a
// factory whose nodes carry a block of the caller's data and hand their
// value requests and their part of a stream to six callbacks of the caller.
// A value-like driver makes leaves; a directory driver makes "dir"
// containers with the caller's data after them.
//
// Save and load callbacks run callers' code in the middle of a save or
// load: a save fails (code 1) when a callback changed the tree at all (the
// tree-change count of tree_shape.h, as for a save's stream callbacks); a
// load keeps the changes and fails only when the node or a container being
// filled was removed or moved (the stream's places, T_PIStream::PlaceScope).
// The other callbacks (make, destroy, write, read) leave the calls that run
// them to check their places afterwards: a write or read whose position died
// fails (T_ContainerPosition::Live), a copy whose clone changed the tree
// takes itself back (copy_move.cc), and a node being destroyed cannot be
// taken out of the tree meanwhile (ReleaseNodeContents).
// The public header states the rule for callers.
//
// The driver keeps a list of its live nodes. Freeing it lets go of them (their
// destroy callback runs then, while the caller's code is still there), so a
// node that outlives its driver answers "not supported" instead of calling
// into freed memory.
#ifndef VELTRA_SRC_DRIVERS_DRIVER_H_
#define VELTRA_SRC_DRIVERS_DRIVER_H_

#include <cstdint>

#include "core/name_atom.h"
#include "core/node.h"
#include "core/type_registry.h"
#include "veltra/veltra.h"

namespace database {

class T_CallbackHandle;
class T_Driver;
class T_PIStream;
class T_POStream;

// What every driver callback receives, built for the one call (40 bytes).
struct T_DriverHandle {
  T_Driver* driver;
  void* object;  // the node's user area
  T_Node* node;
  T_PIStream* input;    // while the load callback runs
  T_POStream* output;   // while the save callback runs
};
static_assert(sizeof(T_DriverHandle) == 40, "the handle is an external record");

// The part of a driver node that ties it to its driver.
class T_DriverBinding {
 public:
  T_DriverBinding(T_Driver* driver, T_Node* node, void* object);
  // A callback of this node still running (the node was removed by it, or
  // by code it called) keeps a handle that reaches neither the node nor its
  // user data from now on.
  ~T_DriverBinding();
  T_DriverBinding(const T_DriverBinding&) = delete;
  T_DriverBinding& operator=(const T_DriverBinding&) = delete;

  T_Driver* Driver() const { return driver_; }
  void* Object() const { return object_; }
  T_NameAtom* Type() const { return type_.Get(); }
  T_DriverHandle Handle() const { return {driver_, object_, node_, nullptr, nullptr}; }

  // Calls the make callback with the source's handle (null for a new node);
  // a refusal lets go of the driver without the destroy callback and raises
  // the caller's code.
  void Construct(const T_DriverBinding* source);
  // When the driver is still there: the destroy callback (once, even when
  // it comes back here), then the node leaves the driver's count and list.
  // False when the callback destroyed the node: nothing of it may be used.
  bool LetGo();
  // Leaves the driver's count and list without any callback.
  void Detach();

  // The value requests, the size read and the two stream callbacks; each
  // raises 13 once the driver is gone.
  void Read(T_ValueRequest& request);
  void Write(T_ValueRequest& request);
  void Save(T_POStream& stream);
  void Load(T_PIStream& stream);

 private:
  friend class T_CallbackHandle;
  friend class T_Driver;

  T_Driver* driver_;
  T_Node* node_;
  void* object_;
  AtomRef type_;  // the name outlives the driver
  T_DriverBinding* previous_ = nullptr;
  T_DriverBinding* next_ = nullptr;
  bool letting_go_ = false;
  // The handles of this node's callbacks now running, innermost first.
  mutable T_CallbackHandle* calls_ = nullptr;
};

class T_Driver : public T_TypeFactory {
 public:
  enum class Kind { kValue, kDirectory };

  T_Driver(T_NameAtom* type, Kind kind, int32_t user_size, Veltra_DriverMakeCallback make,
           Veltra_DriverCallback destroy, Veltra_DriverValueCallback write,
           Veltra_DriverValueCallback read, Veltra_DriverCallback load,
           Veltra_DriverCallback save);
  // Lets go of every node that still lives.
  ~T_Driver() override;

  NodeHolder Create() override;

  Kind NodeKind() const { return kind_; }
  int32_t UserSize() const { return user_size_; }
  int32_t NodeCount() const { return node_count_; }
  // Bytes of user data each node carries (a negative size carries none).
  size_t UserBytes() const { return user_size_ > 0 ? size_t(user_size_) : 0; }

 private:
  friend class T_DriverBinding;

  void Link(T_DriverBinding* node);
  void Unlink(T_DriverBinding* node);

  Kind kind_;
  int32_t user_size_;
  Veltra_DriverMakeCallback make_;
  Veltra_DriverCallback destroy_;
  Veltra_DriverValueCallback write_;
  Veltra_DriverValueCallback read_;
  Veltra_DriverCallback load_;
  Veltra_DriverCallback save_;
  int32_t node_count_ = 0;
  T_DriverBinding* live_ = nullptr;
};

// Raises the internal code that matches the last error a driver callback
// left (the caller's way of saying why it answered 0).
[[noreturn]] void RaiseDriverError();

}  // namespace database

#endif  // VELTRA_SRC_DRIVERS_DRIVER_H_
