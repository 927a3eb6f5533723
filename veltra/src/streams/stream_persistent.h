// The persistent streams: the stored format's header, texts and child
// records over the buffered byte layer.
//
// A stream starts with the six bytes "Korval", the format version 1 and the
// stream kind 1 (both uint32), the saved node's type name and the format-type
// name (texts: a uint32 count and the bytes), then the node's data. Every
// child of a container is a record: its type name, the uint32 length of the
// rest of the record, its name (named containers only) and its data.
//
// The reader is written for hostile bytes: every count is checked against the
// bytes that remain in the innermost record (or in a stream whose size is
// known) before anything is allocated for it, records nest only inside their
// parent and only so deep, and a child that reads past its record end fails
// the load.
#ifndef VELTRA_SRC_STREAMS_STREAM_PERSISTENT_H_
#define VELTRA_SRC_STREAMS_STREAM_PERSISTENT_H_

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/check.h"
#include "core/holders.h"
#include "core/name_atom.h"
#include "streams/stream_buffer.h"
#include "streams/stream_file.h"

namespace database {

class T_Node;
class T_Position;
class T_Root;
class T_TypeFactory;
class T_TypeRegistry;

constexpr char kStreamMagic[6] = {'K', 'o', 'r', 'v', 'a', 'l'};
constexpr uint32_t kStreamVersion = 1;
constexpr uint32_t kStreamKind = 1;
// Type names, record names and the format-type name longer than this are
// refused by the common text reader.
constexpr uint32_t kMaxStreamText = 128000;
// Records nest no deeper than this on save and on load; every level is a
// recursion.
constexpr size_t kMaxRecordDepth = 1024;
// A block up to this size is allocated before its bytes arrived, whatever
// the stream claims.
constexpr uint64_t kTrustedBlock = 1 << 20;
// The smallest record: an empty type name and the length field.
constexpr uint32_t kMinRecordBytes = 8;

class T_POStream : public T_OutBuffer {
 public:
  T_POStream(Veltra_StreamCallback callback, void* user, T_NameAtom* format_type);

  // Writes the child's type name, a length placeholder and, when the names
  // flag is set, the child's name, all taken from the position at the child.
  virtual void BeginRecord(T_Position& at_child);
  // Back-patches the length of the innermost open record.
  virtual void EndRecord();
  virtual int32_t StreamKind() const { return int32_t(kStreamKind); }

  void SetNames(bool names) { names_ = names; }
  // A text: uint32 count and the bytes.
  void WriteText(const char* text, size_t length);
  void WriteAtom(const T_NameAtom& atom) { WriteText(atom.Text(), atom.Length()); }

  // The whole stream for the node: header, type name, format-type name and
  // the node's own data. The caller flushes.
  void WriteStream(T_Node& node);

 protected:
  int32_t KeepFrom() const override;

 private:
  bool names_ = false;
  std::vector<int32_t> records_;
  AtomRef format_type_;
  T_Node* node_ = nullptr;
};

// The names a loaded "dir" gave its children so far, while its records are
// read: a directory of many children checks each new name here, in a small
// table that stays in the cache from one directory to the next, instead of
// through its name index (the directory's first lookup after the load
// makes that from its list). Only bound names are kept; they are equal when their
// registry entries are. A slot counts only when it carries the current
// directory's stamp, so each directory starts with an empty set without
// clearing the table.
class T_LoadedNames {
 public:
  // Starts the set of a directory that expects `count` children (a claim:
  // the room made for them ahead is small, and grows with the names that
  // arrive); false when a directory still loading uses the set.
  bool Start(uint32_t count);
  // The directory's records are read.
  void Finish() { busy_ = false; }
  // Adds the name; false when it was there already.
  bool Add(const T_NameRegistryEntry* name) {
    if ((used_ + 1) * 2 > mask_ + 1) Grow((size_t{mask_} + 1) * 2);
    for (size_t i = Home(name);; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.stamp != stamp_) {
        slot = Slot{name, stamp_};
        ++used_;
        return true;
      }
      if (slot.name == name) return false;
    }
  }

 private:
  struct Slot {
    const T_NameRegistryEntry* name;
    uint32_t stamp;  // 0: never taken
  };
  // The most names a set makes room for ahead.
  static constexpr uint32_t kAheadNames = 512;
  size_t Home(const T_NameRegistryEntry* name) const {
    return size_t((uint64_t(reinterpret_cast<uintptr_t>(name)) * 0x9E3779B97F4A7C15u) >> 32) & mask_;
  }
  // A table of `size` slots (a power of two) with the current names.
  void Grow(size_t size);

  std::vector<Slot> slots_;
  uint32_t mask_ = 0;  // slot count - 1, while there are slots
  uint32_t used_ = 0;
  uint32_t stamp_ = 0;
  bool busy_ = false;
};

// A place being filled by a load (see T_PIStream::PlaceScope).
struct T_FillPlace {
  T_Position* at;  // standing on the child's entry
  T_Node* child;   // null until the first child is appended
};

class T_PIStream : public T_InBuffer {
 public:
  T_PIStream(Veltra_StreamCallback callback, void* user, T_TypeRegistry& types, T_Root& root);
  ~T_PIStream();

  // A new node of the current record's type, or null (the type registry asks
  // the unknown-type handlers).
  NodeHolder MakeNode();
  // The current record's name, bound to the name registry (a name
  // expression stays free, as the container's binding leaves it): an atom
  // of the stream's own, valid until the next record is read. `place`: the
  // record's position among its container's records; sibling containers
  // mostly name their children alike and in the same order, so a name met
  // at the same place and depth before is taken without a registry lookup.
  T_NameAtom* RecordName(uint32_t place) {
    // A short name met at its place before is taken here.
    const std::vector<KnownName>& names = KnownNames();
    if (place < names.size()) {
      const KnownName& known = names[place];
      if (known.entry != nullptr && known.length == name_.size && name_.size <= 8 &&
          known.head == TextHead(name_.data, name_.size)) {
        record_name_.entry = known.entry;
        return &record_name_;
      }
    }
    return BindRecordName(place);
  }
  // Reads a record header and pushes its end; answers whether its type can
  // be made.
  bool ReadRecord() {
    bool known_type = false;
    if (ReadHeldRecord(known_type)) return known_type || TakeRecordType();
    return ReadRecordSlowly();
  }
  // Seeks to the innermost record end and pops it. A child that read past
  // the end fails the load.
  void EndRecord() {
    BASE_DCHECK(!record_ends_.empty());
    const int32_t end = record_ends_.back();
    record_ends_.pop_back();
    // A child mostly ends where its record does.
    if (Tell() == end && good_) return;
    if (Tell() > end || !Seek(end, 1)) Fail();
  }
  void SkipRecord() { EndRecord(); }
  virtual int32_t StreamKind() const { return int32_t(kStreamKind); }

  void SetNames(bool names) { names_ = names; }

  // The common text reader: a count above kMaxStreamText is refused (false;
  // nothing more is read and the destination keeps what it held).
  bool ReadText(std::string& text);
  // The same, leaving the text where it lies when the buffer holds it
  // (valid until the next read), else in `spill`.
  struct T_TextView {
    const char* data = "";
    size_t size = 0;
  };
  bool ReadTextView(std::string& spill, T_TextView& text);
  // A value text, bounded only by the bytes that remain.
  void ReadLongText(std::string& text);
  // The same, leaving the text where it lies when the buffer holds it (valid
  // until the next read), else in `spill`.
  void ReadLongTextView(std::string& spill, T_TextView& text);

  // Bytes between the position and the innermost record end, or the end of
  // a stream whose size is known; -1 when nothing bounds the stream.
  int64_t BytesLeft() const;
  // Fails the load (read failure) unless `count` items of at least `unit`
  // bytes each can still follow.
  void CheckCount(uint64_t count, uint32_t unit);
  // Reads count items of `unit` bytes into room that make_room(bytes) gives.
  // The count is checked against the bytes left first. A record end read
  // through a callback is only a claim, so a large block of such a stream is
  // read in growing pieces first: memory follows the bytes that arrive.
  template <class MakeRoom>
  void ReadBlock(uint64_t count, uint32_t unit, MakeRoom&& make_room);

  // Reads the header, makes the saved node and loads it. The caller owns
  // the node. A bad header or a node that cannot be made raises code 6.
  // With an expected format-type name that differs from the one read, the
  // answer is null and nothing is made or read beyond the header.
  NodeHolder ReadStream(const char* expected_format = nullptr);
  // The format-type name read from the header.
  const std::string& FormatTypeName() const { return format_type_; }

  T_Root& LibraryRoot() const { return root_; }
  // The names set of the directories whose records are read at the current
  // depth.
  T_LoadedNames& LoadedNames();

  // The places being filled, one per container whose records are read,
  // innermost last: the container's position, standing on the entry of the
  // child being loaded into it. Callers' code that runs during the load (a
  // driver's load callback above all) may remove or move any of them.
  class PlaceScope {
   public:
    PlaceScope(T_PIStream& stream, T_Position& at) : places_(stream.places_) {
      places_.push_back({&at, nullptr});
    }
    ~PlaceScope() { places_.pop_back(); }
    PlaceScope(const PlaceScope&) = delete;
    PlaceScope& operator=(const PlaceScope&) = delete;

    // The child now appended at the place, before its own load.
    void Loading(T_Node* child) { places_.back().child = child; }

   private:
    std::vector<T_FillPlace>& places_;
  };
  // Raises code 1 when a place is gone (its entry or its container removed)
  // or holds another node than the child being loaded there (moved away).
  void CheckPlaces() const;

 private:
  void ReadUnboundedBlock(uint64_t bytes, std::vector<uint8_t>& into);
  // The factory of the current record's type when the registry named one
  // (else null: making the node asks again, handlers included).
  T_TypeFactory* CurrentFactory() const;
  // Makes a type met earlier in this load current, with its factory; false
  // (nothing changed) for any other.
  bool TakeKnownType(const T_TextView& text);
  // Makes the type whose text is in type_text_ current, finding its factory
  // (the unknown-type handlers are asked when there is none).
  bool TakeRecordType();
  // The first eight bytes of a text (fewer when it is shorter; the rest
  // zero), as a number.
  uint64_t TextHead(const char* text, size_t size) const {
    const uintptr_t at = reinterpret_cast<uintptr_t>(text);
    const uintptr_t start = reinterpret_cast<uintptr_t>(buffer_);
    if (at >= start && at <= start + uintptr_t(filled_) && start + uintptr_t(filled_) - at >= 8) {
      // Eight bytes of the buffer, the ones past the text cleared.
      uint64_t head;
      std::memcpy(&head, text, 8);
      return size >= 8 ? head : head & ((uint64_t{1} << (8 * size)) - 1);
    }
    return TextHeadSlowly(text, size);
  }
  uint64_t TextHeadSlowly(const char* text, size_t size) const;
  // RecordName for a name not met at its place before, or a long one.
  T_NameAtom* BindRecordName(uint32_t place);
  // ReadRecord for any header: each field read on its own.
  bool ReadRecordSlowly();
  // ReadRecord when the buffer holds the whole header and every count in it
  // lies well inside its bounds; false (nothing read) otherwise.
  bool ReadHeldRecord(bool& known_type);
  // The end of the innermost record, else of a stream whose size is known,
  // else the position limit.
  int64_t RecordLimit() const {
    if (!record_ends_.empty()) return record_ends_.back();
    return KnownSize() >= 0 ? KnownSize() : kMaxStreamPosition;
  }

  // A type met in this load that has a factory: records of a few types
  // alternate, and each would otherwise be looked up again.
  struct SeenType {
    T_NameRegistryEntry* entry = nullptr;
    AtomRef atom;
    T_TypeFactory* factory = nullptr;
    uint64_t head = 0;  // of the entry's text (see TextHead)
    size_t length = 0;  // of the entry's text
  };
  static constexpr size_t kSeenTypes = 8;

  T_TypeRegistry& types_;
  T_Root& root_;
  bool names_ = false;
  AtomRef type_;
  T_TypeFactory* factory_ = nullptr;  // of the current type, when found
  // The seen type that is current (type_ is not then), or null.
  const SeenType* seen_type_ = nullptr;
  SeenType seen_[kSeenTypes];
  size_t next_seen_ = 0;
  uint32_t seen_generation_ = 0;  // of the registry when seen_ was filled
  std::string type_text_;
  std::string name_text_;
  T_TextView name_;  // the current record's name, in name_text_ or the buffer
  bool name_whole_ = true;  // false: name_ is the stored count, not yet cut at a NUL
  T_NameAtom record_name_;  // embedded; the bound name RecordName answers
  AtomRef free_name_;       // the name expression RecordName answers
  // The name last bound at each place (see RecordName) of the records at
  // each of the first kNameDepths depths, for the first kNamePlaces places;
  // grows with the records that arrive. A name is compared with its first
  // eight bytes here, and only a longer one with its registry entry's text.
  struct KnownName {
    T_NameRegistryEntry* entry = nullptr;
    uint64_t head = 0;  // the first bytes of the text, zero after its end
    size_t length = 0;
  };
  static constexpr uint32_t kNamePlaces = 4096;
  static constexpr size_t kNameDepths = 16;
  std::vector<KnownName> names_at_[kNameDepths];
  // The names met at the places of the current depth's records.
  std::vector<KnownName>& KnownNames() {
    const size_t depth = record_ends_.size() < kNameDepths ? record_ends_.size() : kNameDepths;
    return names_at_[depth > 0 ? depth - 1 : 0];
  }
  std::vector<int32_t> record_ends_;
  std::vector<T_FillPlace> places_;
  std::string format_type_;
  // Per depth, made when a directory there first needs it.
  std::vector<std::unique_ptr<T_LoadedNames>> loaded_names_;
};

template <class MakeRoom>
void T_PIStream::ReadBlock(uint64_t count, uint32_t unit, MakeRoom&& make_room) {
  CheckCount(count, unit);
  uint64_t bytes = count * unit;
  if (KnownSize() >= 0 || bytes <= kTrustedBlock) {
    void* room = make_room(size_t(bytes));
    ReadBytes(room, int32_t(bytes));
    return;
  }
  std::vector<uint8_t> arrived;
  ReadUnboundedBlock(bytes, arrived);
  void* room = make_room(size_t(bytes));
  if (bytes) std::copy(arrived.begin(), arrived.end(), static_cast<uint8_t*>(room));
}

// File and callback forms of the two streams.
class T_FilePOStream : public T_POStream {
 public:
  T_FilePOStream(T_NameAtom* format_type, Veltra_StreamCallback progress, void* progress_user);
  T_StreamFile& File() { return file_; }

 private:
  T_StreamFile file_;
};

class T_FilePIStream : public T_PIStream {
 public:
  T_FilePIStream(T_TypeRegistry& types, T_Root& root, Veltra_StreamCallback progress,
                 void* progress_user);
  // Opens the file and learns its size; false when it cannot be opened.
  bool Open(const char* name);
  T_StreamFile& File() { return file_; }

 private:
  T_StreamFile file_;
};

}  // namespace database

#endif  // VELTRA_SRC_STREAMS_STREAM_PERSISTENT_H_
