// What containers put into a stream: the child count, then one record per
// child (type name, length, name unless anonymous, the child's own data).
#include "base/check.h"
#include "core/containers.h"
#include "core/errors.h"
#include "core/tree_shape.h"
#include "streams/stream_persistent.h"

namespace database {

void T_ContainerNode::Save(T_POStream& stream) {
  const bool named = !IsAnonymous();
  PositionHolder at = OpenPosition(nullptr);
  stream.WriteUInt32(uint32_t(at->ChildCount()));
  for (bool more = at->Begin(); more; more = at->Next()) {
    T_Node* child = at->CurrentNode();
    if (!child) continue;
    // A child container sets the flag for its own records.
    stream.SetNames(named);
    stream.BeginRecord(*at);
    child->Save(stream);
    stream.EndRecord();
  }
}

namespace {

// The loaded names set of a directory while its records are read.
class LoadedNamesScope {
 public:
  // No set (null) leaves the lookups to the name index.
  LoadedNamesScope(T_LoadedNames* names, uint32_t count) : names_(names) {
    if (names_ != nullptr && !names_->Start(count)) names_ = nullptr;
  }
  ~LoadedNamesScope() { Drop(); }
  LoadedNamesScope(const LoadedNamesScope&) = delete;
  LoadedNamesScope& operator=(const LoadedNamesScope&) = delete;

  T_LoadedNames* Names() const { return names_; }
  void Drop() {
    if (names_ != nullptr) names_->Finish();
    names_ = nullptr;
  }

 private:
  T_LoadedNames* names_;
};

}  // namespace

void T_ContainerNode::Load(T_PIStream& stream) {
  const bool named = !IsAnonymous();
  const bool unique = named && !IsMultiName();
  uint32_t count = stream.ReadUInt32();
  // Every record takes at least its type name's count and its length.
  stream.CheckCount(count, kMinRecordBytes);
  // Each named record's insertion looks its name up first: in a directory
  // that a name index would serve, through the stream's set of its names.
  // A name expression has no registry entry: from there on the index serves.
  const bool by_set = unique && count >= uint32_t(kNameIndexThreshold) && children_.Count() == 0 &&
                      !children_.HasNameIndex();
  LoadedNamesScope loaded(by_set ? &stream.LoadedNames() : nullptr, count);
  // While the set serves, the name index is not made ahead: the first
  // lookup makes it from the list, as it does for a dir that sets filled,
  // and a dir that is never looked up by name never pays for it.
  if (unique && loaded.Names() == nullptr) children_.ExpectNames(count);
  PositionHolder opened = OpenPosition(nullptr);
  // The three kinds' positions: a loaded child is appended as their
  // insertion would append it (no events: nobody can watch a tree that is
  // still being loaded), without the insertion's dispatch and binding (the
  // stream binds the name).
  BASE_DCHECK(dynamic_cast<T_ContainerPosition*>(opened.get()) != nullptr);
  auto* at = static_cast<T_ContainerPosition*>(opened.get());
  T_PIStream::PlaceScope place(stream, *at);
  // Callers' code may run while a record is read (a stream callback, an
  // unknown-type handler, a child's driver callbacks) and change the tree
  // through the exports, each of which moves the shape count. The names set
  // knows only the names appended here: from then on the name index serves.
  // And a callback that removed or moved a child being loaded or a
  // container being filled, here or further out, ends the load before
  // anything freed is read; the caller releases what was loaded.
  uint64_t shape = ShapeChanges();
  const auto after_callers_code = [&] {
    if (ShapeChanges() == shape) return;
    shape = ShapeChanges();
    loaded.Drop();
    stream.CheckPlaces();
  };
  for (uint32_t i = 0; i < count; ++i) {
    stream.SetNames(named);
    stream.ReadRecord();
    // A type nobody can make costs nothing but the seek to the record end.
    NodeHolder child = stream.MakeNode();
    after_callers_code();
    if (child) {
      T_Node* node = child.get();
      T_NameAtom* name = named ? stream.RecordName(i) : nullptr;
      if (loaded.Names() != nullptr && !name->IsBound()) loaded.Drop();
      if (loaded.Names() != nullptr) {
        if (!loaded.Names()->Add(name->entry)) ThrowDatabaseError(kErrExists);
      } else if (unique && at->FindFrom(children_.First(), *name) != nullptr) {
        ThrowDatabaseError(kErrExists);
      }
      at->AppendEntry(name, std::move(child));
      place.Loading(node);
      node->Load(stream);
      after_callers_code();
    }
    stream.EndRecord();
  }
}

}  // namespace database
