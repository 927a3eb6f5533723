// The save and load exports: the root side of streams.
#include <string>

#include "core/errors.h"
#include "core/export_boundary.h"
#include "core/handles.h"
#include "core/root.h"
#include "core/tree_ops.h"
#include "links/part_node.h"
#include "streams/stream_io.h"

namespace database {
namespace {

// A copy of an address that lives through callers' code: the iterator's
// position cloned (events off as they were), the path object and the text
// copied.
class HeldAddress {
 public:
  explicit HeldAddress(const T_Address& address)
      : has_path_(address.path != nullptr), has_text_(address.text != nullptr) {
    if (address.iterator != nullptr) {
      position_ = address.iterator->position->Clone();
      if (!address.iterator->position->EventsEnabled()) position_->EnableEvents(false);
      handle_.position = position_.get();
    }
    if (has_path_) path_ = *address.path;
    if (has_text_) text_ = address.text;
  }

  // The address as it was; code 1 when the position's node or container
  // has gone since, as for a dead iterator.
  T_Address Address() {
    if (position_ && position_->IsDead()) ThrowDatabaseError(kErrGeneral);
    return T_Address{position_ ? &handle_ : nullptr, has_path_ ? &path_ : nullptr,
                     has_text_ ? text_.c_str() : nullptr};
  }

 private:
  PositionHolder position_;
  T_IteratorHandle handle_{nullptr};
  bool has_path_;
  T_Path path_;
  bool has_text_;
  std::string text_;
};

int SaveExport(Veltra_Iterator iterator, Veltra_Path path, const char* text, const char* file_name,
               const char* format_type, Veltra_StreamCallback callback, void* user) {
  return RaisingExport<int>(0, [&] {
    T_Address address{FromHandle(iterator), FromHandle(path), text};
    // Links are followed and the node entered: only a container is saved.
    AddressedPosition at = ResolveContainer(address, nullptr);
    T_Node* node = at->DesignatedNode();
    AtomRef format(NewFreeAtom(format_type ? format_type : ""));
    Root()->Record().format_type = format;
    SaveStream(*node, format.Get(), file_name, callback, user);
    return 1;
  });
}

int LoadExport(Veltra_Iterator iterator, Veltra_Path path, const char* text, const char* file_name,
               const char* format_type, Veltra_StreamCallback callback, void* user) {
  return RaisingExport<int>(0, [&] {
    T_Address address{FromHandle(iterator), FromHandle(path), text};
    // The stream's callbacks may free the caller's handles or change the
    // tree: the place is held as it was asked for (the iterator's position
    // and the path copied), and a place removed meanwhile fails the load.
    HeldAddress held(address);
    std::string read_format;
    NodeHolder loaded = LoadStream(file_name, callback, user, read_format, format_type);
    // The record keeps the name read, also when the comparison refuses it.
    AtomRef format(NewFreeAtom(read_format.c_str()));
    Root()->Record().format_type = format;
    if (!loaded) ThrowDatabaseError(kErrWrongKind);
    NodeHolder part = NewPartNode(std::move(loaded));
    static_cast<T_PartNode*>(part.get())->Mount().format_type = format;
    // Only a whole tree enters: a failure up to here left the tree as it was.
    InsertAtAddress(held.Address(), std::move(part), nullptr);
    return 1;
  });
}

}  // namespace
}  // namespace database

using namespace database;

int Veltra_Save_tpsss(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                      const char* file_name, const char* format_type) {
  return SaveExport(iterator, path, text, file_name ? file_name : "", format_type, nullptr, nullptr);
}

int Veltra_Save_tpssav(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                       const char* format_type, Veltra_StreamCallback callback, void* user) {
  return SaveExport(iterator, path, text, nullptr, format_type, callback, user);
}

int Veltra_Save_tpsssav(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                        const char* file_name, const char* format_type,
                        Veltra_StreamCallback callback, void* user) {
  return SaveExport(iterator, path, text, file_name, format_type, callback, user);
}

int Veltra_Load_tpsss(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                      const char* file_name, const char* format_type) {
  return LoadExport(iterator, path, text, file_name ? file_name : "", format_type, nullptr, nullptr);
}

int Veltra_Load_tpssav(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                       const char* format_type, Veltra_StreamCallback callback, void* user) {
  return LoadExport(iterator, path, text, nullptr, format_type, callback, user);
}

int Veltra_Load_tpsssav(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                        const char* file_name, const char* format_type,
                        Veltra_StreamCallback callback, void* user) {
  return LoadExport(iterator, path, text, file_name, format_type, callback, user);
}
