#include "drivers/driver.h"

#include <cstring>
#include <new>

#include "core/block_pool.h"
#include "core/containers.h"
#include "core/errors.h"
#include "core/live_handles.h"
#include "core/tree_shape.h"
#include "streams/stream_persistent.h"
#include "values/value_request.h"

namespace database {

void RaiseDriverError() { ThrowDatabaseError(PublicToInternalError(LastPublicError())); }

// The handle a callback receives: a live handle for the length of the call,
// known to the node's binding so that a node removed during the call leaves
// it reaching nothing (null node and user data) instead of freed memory.
class T_CallbackHandle {
 public:
  // Null: an empty handle (the make callback's source for a new node).
  explicit T_CallbackHandle(const T_DriverBinding* binding)
      : handle_(binding ? binding->Handle() : T_DriverHandle{}),
        live_(&handle_, HandleKind::kDriverHandle),
        binding_(binding) {
    if (binding_ == nullptr) return;
    next_ = binding_->calls_;
    binding_->calls_ = this;
  }
  ~T_CallbackHandle() {
    if (binding_ == nullptr) return;
    for (T_CallbackHandle** at = &binding_->calls_; *at != nullptr; at = &(*at)->next_) {
      if (*at == this) {
        *at = next_;
        break;
      }
    }
  }
  T_CallbackHandle(const T_CallbackHandle&) = delete;
  T_CallbackHandle& operator=(const T_CallbackHandle&) = delete;

  T_DriverHandle& Record() { return handle_; }
  // The node went during the call.
  bool Orphaned() const { return handle_.node == nullptr; }
  Veltra_DriverHandle Get() { return reinterpret_cast<Veltra_DriverHandle>(&handle_); }

 private:
  friend class T_DriverBinding;

  // The node is going.
  void Orphan() {
    handle_.node = nullptr;
    handle_.object = nullptr;
    binding_ = nullptr;
  }

  T_DriverHandle handle_;
  ScopedLiveHandle live_;
  const T_DriverBinding* binding_;
  T_CallbackHandle* next_ = nullptr;
};

namespace {

// The type a value callback receives: a cell that holds the atom, laid out
// as a type handle and live as one for the length of the call.
class CallbackType {
 public:
  explicit CallbackType(T_NameAtom* atom) : atom_(atom), live_(&atom_, HandleKind::kType) {}
  CallbackType(const CallbackType&) = delete;
  CallbackType& operator=(const CallbackType&) = delete;

  Veltra_Type Get() { return reinterpret_cast<Veltra_Type>(&atom_); }

 private:
  T_NameAtom* atom_;
  ScopedLiveHandle live_;
};

// The two fields a value callback receives. For the scalar forms the
// payload is the number itself, smaller than the record: only its own bytes
// are taken, so nothing past it is read.
T_DataBuffer PayloadFields(const T_ValueRequest& request) {
  T_DataBuffer fields = {nullptr, 0};
  switch (request.Kind()) {
    case KindInt32:
      std::memcpy(&fields, request.payload, sizeof(int32_t));
      break;
    case KindDouble:
    case KindInt64:
      std::memcpy(&fields, request.payload, sizeof(int64_t));
      break;
    default:
      if (request.payload) fields = *static_cast<const T_DataBuffer*>(request.payload);
      break;
  }
  return fields;
}

}  // namespace

// ---------------------------------------------------------------------------
// Binding of a node to its driver

T_DriverBinding::T_DriverBinding(T_Driver* driver, T_Node* node, void* object)
    : driver_(driver), node_(node), object_(object), type_(driver->TypeAtom()) {
  driver_->Link(this);
}

T_DriverBinding::~T_DriverBinding() {
  while (calls_ != nullptr) {
    T_CallbackHandle* call = calls_;
    calls_ = call->next_;
    call->Orphan();
  }
  // A node that goes inside its own destroy callback has not left the
  // driver yet.
  Detach();
}

void T_DriverBinding::Construct(const T_DriverBinding* source) {
  T_CallbackHandle handle(this);
  T_CallbackHandle source_handle(source);
  if (driver_->make_(handle.Get(), source ? source_handle.Get() : nullptr)) return;
  Detach();
  RaiseDriverError();
}

void T_DriverBinding::Detach() {
  if (!driver_) return;
  driver_->Unlink(this);
  driver_ = nullptr;
}

bool T_DriverBinding::LetGo() {
  // Once per node: a destroy callback that frees the driver, or removes the
  // node, comes back here.
  if (!driver_ || letting_go_) return true;
  letting_go_ = true;
  T_CallbackHandle handle(this);
  // The answer of the destroy callback is not looked at.
  driver_->destroy_(handle.Get());
  // The callback may have destroyed the node (one not in the tree, reached
  // through an iterator of its own): nothing of it is touched then.
  if (handle.Orphaned()) return false;
  letting_go_ = false;
  Detach();
  return true;
}

void T_DriverBinding::Read(T_ValueRequest& request) {
  if (!driver_) ThrowDatabaseError(kErrNotSupported);
  switch (request.Op()) {
    case OpValue: {
      CallbackType type(request.header->type.Get());
      T_DataBuffer fields = PayloadFields(request);
      T_CallbackHandle handle(this);
      if (!driver_->read_(handle.Get(), type.Get(), fields.data, fields.size)) {
        RaiseDriverError();
      }
      return;
    }
    case OpSize:
      *static_cast<int32_t*>(request.payload) = driver_->UserSize();
      return;
    default:
      ThrowDatabaseError(kErrNotSupported);
  }
}

void T_DriverBinding::Write(T_ValueRequest& request) {
  if (!driver_ || request.Op() != OpValue) ThrowDatabaseError(kErrNotSupported);
  CallbackType type(request.header->type.Get());
  T_DataBuffer fields = PayloadFields(request);
  T_CallbackHandle handle(this);
  if (!driver_->write_(handle.Get(), type.Get(), fields.data, fields.size)) {
    RaiseDriverError();
  }
}

void T_DriverBinding::Save(T_POStream& stream) {
  // A node whose driver is gone has no bytes of its own left to write.
  if (!driver_) return;
  T_CallbackHandle handle(this);
  handle.Record().output = &stream;
  const uint64_t changes = TreeChanges();
  // The callback may free this node, its container or anything the save
  // holds further out: nothing of them is read from here on. A change of
  // the tree fails the save, as one made by a stream callback does.
  if (!driver_->save_(handle.Get())) RaiseDriverError();
  if (TreeChanges() != changes) ThrowDatabaseError(kErrGeneral);
}

void T_DriverBinding::Load(T_PIStream& stream) {
  if (!driver_) ThrowDatabaseError(kErrNotSupported);
  T_CallbackHandle handle(this);
  handle.Record().input = &stream;
  // The callback may free this node: nothing of it is read from here on.
  // The container loading it checks that its place still holds it.
  if (!driver_->load_(handle.Get())) RaiseDriverError();
}

// ---------------------------------------------------------------------------
// The node classes

namespace {

// A driver node over a node class: T_Node for value-like drivers, the "dir"
// node for directory drivers. One block holds the node and the user area
// after it.
template <class Base>
class T_DriverNodeOf final : public Base {
 public:
  static T_DriverNodeOf* Make(T_Driver* driver) {
    void* block = BlockAlloc(sizeof(T_DriverNodeOf) + driver->UserBytes());
    try {
      return ::new (block) T_DriverNodeOf(driver, static_cast<char*>(block) + sizeof(T_DriverNodeOf));
    } catch (...) {
      BlockFree(block);
      throw;
    }
  }

  ~T_DriverNodeOf() override { binding_.LetGo(); }

  // The block holds the user area too, so it is not of the class's size:
  // it goes back to the pool it came from, not to a free list of
  // sizeof(T_DriverNodeOf) records where nothing of its size is taken again.
  static void operator delete(void* block) { BlockFree(block); }

  void ReleaseContents() override {
    if (binding_.LetGo()) Base::ReleaseContents();
  }

  // A copy starts with no children; the copy operations add them.
  NodeHolder Clone() override {
    if (!binding_.Driver()) return nullptr;
    NodeHolder copy(Make(binding_.Driver()));
    static_cast<T_DriverNodeOf*>(copy.get())->binding_.Construct(&binding_);
    return copy;
  }

  T_NameAtom* TypeAtom() const override { return binding_.Type(); }
  void ReadRequest(T_ValueRequest& request) override { binding_.Read(request); }
  void WriteRequest(T_ValueRequest& request) override { binding_.Write(request); }
  void Save(T_POStream& stream) override {
    Base::Save(stream);
    binding_.Save(stream);
  }
  void Load(T_PIStream& stream) override {
    Base::Load(stream);
    binding_.Load(stream);
  }

  T_DriverBinding& Binding() { return binding_; }

 private:
  T_DriverNodeOf(T_Driver* driver, void* object) : binding_(driver, this, object) {}

  T_DriverBinding binding_;
};

using T_DriverNode = T_DriverNodeOf<T_Node>;
// A complete "dir" with the driver and the user area after it; children are
// saved and loaded before the driver's own bytes.
using T_DirDriverNode = T_DriverNodeOf<T_DirNode>;

template <class NodeClass>
NodeHolder MakeConstructed(T_Driver* driver) {
  NodeHolder node(NodeClass::Make(driver));
  static_cast<NodeClass*>(node.get())->Binding().Construct(nullptr);
  return node;
}

}  // namespace

// ---------------------------------------------------------------------------
// The driver

T_Driver::T_Driver(T_NameAtom* type, Kind kind, int32_t user_size,
                   Veltra_DriverMakeCallback make, Veltra_DriverCallback destroy,
                   Veltra_DriverValueCallback write, Veltra_DriverValueCallback read,
                   Veltra_DriverCallback load, Veltra_DriverCallback save)
    : T_TypeFactory(type),
      kind_(kind),
      user_size_(user_size),
      make_(make),
      destroy_(destroy),
      write_(write),
      read_(read),
      load_(load),
      save_(save) {}

T_Driver::~T_Driver() {
  // Its nodes lose their bytes: a save running now would write them without.
  if (live_) NoteTreeChange();
  while (live_) {
    T_DriverBinding* node = live_;
    node->LetGo();
    // One whose destroy callback is running (it freed this driver) leaves
    // without another.
    if (live_ == node) node->Detach();
  }
}

void T_Driver::Link(T_DriverBinding* node) {
  node->next_ = live_;
  node->previous_ = nullptr;
  if (live_) live_->previous_ = node;
  live_ = node;
  ++node_count_;
}

void T_Driver::Unlink(T_DriverBinding* node) {
  if (node->previous_) {
    node->previous_->next_ = node->next_;
  } else {
    live_ = node->next_;
  }
  if (node->next_) node->next_->previous_ = node->previous_;
  node->previous_ = node->next_ = nullptr;
  --node_count_;
}

NodeHolder T_Driver::Create() {
  return kind_ == Kind::kDirectory ? MakeConstructed<T_DirDriverNode>(this)
                                   : MakeConstructed<T_DriverNode>(this);
}

}  // namespace database
