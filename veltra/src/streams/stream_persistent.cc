#include "streams/stream_persistent.h"

#include <algorithm>
#include <cstring>

#include "base/check.h"
#include "core/errors.h"
#include "core/load_block.h"
#include "core/node.h"
#include "core/position.h"
#include "core/root.h"
#include "core/type_registry.h"
#include "drivers/type_handlers.h"

namespace database {

// ---------------------------------------------------------------------------
// Output

T_POStream::T_POStream(Veltra_StreamCallback callback, void* user, T_NameAtom* format_type)
    : T_OutBuffer(callback, user), format_type_(format_type) {}

void T_POStream::WriteText(const char* text, size_t length) {
  if (length > size_t(kMaxStreamPosition)) Fail();
  if (length <= size_t(kSize)) {
    if (uint8_t* p = Place(int32_t(4 + length))) {
      StoreBigEndian32(p, uint32_t(length));
      CopyBytes(p + 4, text, length);
      return;
    }
  }
  WriteUInt32(uint32_t(length));
  WriteBytes(text, int32_t(length));
}

void T_POStream::BeginRecord(T_Position& at_child) {
  // A stream nested deeper than a load accepts could be written but never
  // read back; refusing it also keeps a very deep tree from exhausting the
  // stack, one recursion per level.
  if (records_.size() >= kMaxRecordDepth) Fail();
  const T_NameAtom& type = *at_child.TypeAtom();
  const T_NameAtom* name = names_ ? at_child.CurrentName() : nullptr;
  const size_t type_length = type.Length();
  const size_t name_length = name != nullptr ? name->Length() : 0;
  // The whole header in one go when the buffer has room for it.
  const size_t header = 8 + type_length + (name != nullptr ? 4 + name_length : 0);
  if (header <= size_t(kSize)) {
    if (uint8_t* p = Place(int32_t(header))) {
      StoreBigEndian32(p, uint32_t(type_length));
      CopyBytes(p + 4, type.Text(), type_length);
      p += 4 + type_length;
      records_.push_back(Tell() - int32_t(header - 4 - type_length));
      StoreBigEndian32(p, 0);
      if (name != nullptr) {
        StoreBigEndian32(p + 4, uint32_t(name_length));
        CopyBytes(p + 8, name->Text(), name_length);
      }
      return;
    }
  }
  WriteAtom(type);
  records_.push_back(Tell());
  WriteUInt32(0);
  if (name != nullptr) WriteAtom(*name);
}

void T_POStream::EndRecord() {
  BASE_DCHECK(!records_.empty());
  int32_t length_at = records_.back();
  records_.pop_back();
  int32_t end = Tell();
  const uint32_t length = uint32_t(end - length_at - 4);
  // A length field the buffer still holds is written there; one that went
  // out already is written over through a seek there and back.
  if (!good_) Fail();
  if (uint8_t* field = Held(length_at, 4)) {
    StoreBigEndian32(field, length);
    return;
  }
  if (!Seek(length_at, 1)) Fail();
  WriteUInt32(length);
  if (!Seek(end, 1)) Fail();
}

int32_t T_POStream::KeepFrom() const {
  // The oldest length field still in the buffer and what follows it stay.
  for (int32_t at : records_) {
    if (at >= base_) return at;
  }
  return Tell();
}

void T_POStream::WriteStream(T_Node& node) {
  node_ = &node;
  WriteBytes(kStreamMagic, sizeof kStreamMagic);
  WriteUInt32(kStreamVersion);
  WriteUInt32(kStreamKind);
  WriteAtom(*node.TypeAtom());
  if (format_type_) {
    WriteAtom(*format_type_);
  } else {
    WriteText("", 0);
  }
  node.Save(*this);
}

T_FilePOStream::T_FilePOStream(T_NameAtom* format_type, Veltra_StreamCallback progress,
                               void* progress_user)
    : T_POStream(&T_StreamFile::Callback, nullptr, format_type), file_(progress, progress_user) {
  SetUser(&file_);
}

// ---------------------------------------------------------------------------
// Input

T_PIStream::T_PIStream(Veltra_StreamCallback callback, void* user, T_TypeRegistry& types,
                       T_Root& root)
    : T_InBuffer(callback, user), types_(types), root_(root) {
  InitEmbeddedAtom(record_name_);
  // The caches of the names met compare entries they hold no use of.
  root_.Names().Hold();
}

T_PIStream::~T_PIStream() {
  // Borrowed from the caches: it holds no use of its entry.
  record_name_.entry = nullptr;
  DestroyEmbeddedAtom(record_name_);
  root_.Names().EndHold();
}

namespace {

// A stored text ends at its first NUL, as the text it was written from.
// `held` bytes from `bytes` on are in the buffer (at least `count`): the
// search reads them eight at a time, past the text's end when they are
// there, and counts only the NULs within the text.
inline size_t StoredTextLength(const uint8_t* bytes, size_t count, size_t held) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  size_t at = 0;
  for (; at < count && held - at >= 8; at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + at, sizeof word);
    // The lowest byte marked is the first NUL (a byte is marked falsely
    // only above a true NUL).
    uint64_t nuls = (word - kOnes) & ~word & kHighs;
    if (count - at < 8) nuls &= (uint64_t{1} << (8 * (count - at))) - 1;
    if (nuls != 0) return at + size_t(__builtin_ctzll(nuls)) / 8;
  }
  while (at < count && bytes[at] != 0) ++at;
  return at < count ? at : count;
}

bool SameText(const char* text, size_t size, const T_NameAtom& atom) {
  return size == atom.Length() && SameNameBytes(text, atom.Text(), size);
}

bool SameText(const std::string& text, const T_NameAtom& atom) {
  return SameText(text.data(), text.size(), atom);
}


}  // namespace

bool T_PIStream::ReadTextView(std::string& spill, T_TextView& text) {
  uint32_t count = ReadUInt32();
  if (count > kMaxStreamText) return false;
  CheckCount(count, 1);
  if (const uint8_t* bytes = Take(int32_t(count))) {
    text = T_TextView{reinterpret_cast<const char*>(bytes), StoredTextLength(bytes, count, HeldFrom(bytes))};
    return true;
  }
  spill.resize(count);
  ReadBytes(&spill[0], int32_t(count));
  spill.resize(std::strlen(spill.c_str()));
  text = T_TextView{spill.data(), spill.size()};
  return true;
}

bool T_PIStream::ReadText(std::string& text) {
  T_TextView view;
  if (!ReadTextView(text, view)) return false;
  if (view.data != text.data()) text.assign(view.data, view.size);
  return true;
}

void T_PIStream::ReadLongText(std::string& text) {
  T_TextView view;
  ReadLongTextView(text, view);
  if (view.data != text.data()) text.assign(view.data, view.size);
}

void T_PIStream::ReadLongTextView(std::string& spill, T_TextView& text) {
  // Mostly the buffer holds the count and the text, inside the record.
  const int32_t held = filled_ - offset_;
  if (good_ && held >= 4) {
    const uint8_t* bytes = buffer_ + offset_;
    const uint32_t count = LoadBigEndian32(bytes);
    if (int64_t{count} + 4 <= held && Tell() + 4 + int64_t{count} <= RecordLimit()) {
      offset_ += int32_t(count) + 4;
      text = T_TextView{reinterpret_cast<const char*>(bytes + 4), StoredTextLength(bytes + 4, count, size_t(held) - 4)};
      return;
    }
  }
  uint32_t count = ReadUInt32();
  CheckCount(count, 1);
  if (count <= uint32_t(kMaxStreamPosition)) {
    if (const uint8_t* bytes = Take(int32_t(count))) {
      text = T_TextView{reinterpret_cast<const char*>(bytes), StoredTextLength(bytes, count, HeldFrom(bytes))};
      return;
    }
  }
  std::string read;
  ReadBlock(count, 1, [&read](size_t bytes) -> void* {
    read.resize(bytes);
    return &read[0];
  });
  read.resize(std::strlen(read.c_str()));
  spill.swap(read);
  text = T_TextView{spill.data(), spill.size()};
}

int64_t T_PIStream::BytesLeft() const {
  int64_t end = record_ends_.empty() ? KnownSize() : record_ends_.back();
  if (end < 0) return -1;
  return std::max<int64_t>(0, end - Tell());
}

void T_PIStream::CheckCount(uint64_t count, uint32_t unit) {
  int64_t left = BytesLeft();
  uint64_t limit = left >= 0 ? uint64_t(left) : uint64_t(kMaxStreamPosition);
  if (count > limit / (unit ? unit : 1)) Fail();
}

void T_PIStream::ReadUnboundedBlock(uint64_t bytes, std::vector<uint8_t>& into) {
  if (int64_t(Tell()) + int64_t(bytes) > kMaxStreamPosition) Fail();
  constexpr size_t kFirstPiece = 65536;
  size_t have = 0;
  while (have < bytes) {
    // Each piece at most doubles what has already arrived.
    size_t piece = size_t(std::min<uint64_t>(bytes - have, std::max(kFirstPiece, have)));
    into.resize(have + piece);
    ReadBytes(into.data() + have, int32_t(piece));
    have += piece;
  }
}

bool T_PIStream::ReadHeldRecord(bool& known_type) {
  const int32_t held = filled_ - offset_;
  if (!good_ || held < 8 || record_ends_.size() >= kMaxRecordDepth) return false;
  const uint8_t* bytes = buffer_ + offset_;
  const uint32_t type_count = LoadBigEndian32(bytes);
  if (type_count > kMaxStreamText || int64_t{type_count} + 8 > held) return false;
  int64_t header = int64_t{type_count} + 8;
  const int64_t end = Tell() + header + LoadBigEndian32(bytes + header - 4);
  // Within the bound, the texts' bytes and the record's are all in the
  // stream as far as its size is known.
  if (end > RecordLimit()) return false;
  uint32_t name_count = 0;
  if (names_) {
    if (header + 4 > held) return false;
    name_count = LoadBigEndian32(bytes + header);
    if (name_count > kMaxStreamText || header + 4 + name_count > held || Tell() + header + 4 + name_count > end) {
      return false;
    }
    header += 4;
  }
  // A type met before is matched by its stored bytes: a registered type's
  // text holds no NUL, so only another text needs its end looked for.
  const uint8_t* type = bytes + 4;
  T_TextView type_view{reinterpret_cast<const char*>(type), type_count};
  known_type = TakeKnownType(type_view);
  if (!known_type) {
    type_view.size = StoredTextLength(type, type_count, size_t(held) - 4);
    known_type = type_view.size != type_count && TakeKnownType(type_view);
    if (!known_type) type_text_.assign(type_view.data, type_view.size);
  }
  // The name likewise: RecordName looks for its end unless it is a name met
  // before.
  if (names_) {
    name_ = T_TextView{reinterpret_cast<const char*>(bytes + header), name_count};
    name_whole_ = false;
  }
  record_ends_.push_back(int32_t(end));
  offset_ += int32_t(header + name_count);
  return true;
}

bool T_PIStream::ReadRecordSlowly() {
  // Mostly the buffer holds the whole header, well inside its bounds (see
  // ReadHeldRecord); any other header takes the reads below, which fail
  // where it is wrong.
  //
  // A refused text leaves its bytes unread: what follows would be read out
  // of them, and the record would take the previous record's type or name.
  T_TextView type;
  if (!ReadTextView(type_text_, type)) ThrowDatabaseError(kErrBadStream);
  // A type met before is taken while its text is at hand (the reads below
  // may refill the buffer it lies in); any other is kept for the lookup
  // after the header, which may ask the unknown-type handlers.
  const bool known_type = TakeKnownType(type);
  if (!known_type && type.data != type_text_.data()) type_text_.assign(type.data, type.size);
  uint32_t length = ReadUInt32();
  int64_t end = int64_t(Tell()) + length;
  int64_t limit = record_ends_.empty() ? KnownSize() : record_ends_.back();
  if (limit < 0) limit = kMaxStreamPosition;
  if (end > limit || record_ends_.size() >= kMaxRecordDepth) Fail();
  record_ends_.push_back(int32_t(end));
  if (names_) {
    if (!ReadTextView(name_text_, name_)) ThrowDatabaseError(kErrBadStream);
    name_whole_ = true;
  }
  return known_type || TakeRecordType();
}

T_TypeFactory* T_PIStream::CurrentFactory() const {
  return seen_generation_ == types_.Generation() ? factory_ : nullptr;
}

bool T_PIStream::TakeKnownType(const T_TextView& text) {
  if (seen_generation_ != types_.Generation()) return false;
  const uint64_t head = TextHead(text.data, text.size);
  for (const SeenType& seen : seen_) {
    // A factory's type is checked again: a type node may rename its atom.
    if (seen.entry != nullptr && seen.length == text.size && seen.head == head &&
        (text.size <= 8 || SameNameBytes(seen.entry->text + 8, text.data + 8, text.size - 8)) &&
        seen.factory->TypeAtom()->IsBound() && seen.factory->TypeAtom()->entry == seen.entry) {
      seen_type_ = &seen;
      factory_ = seen.factory;
      return true;
    }
  }
  return false;
}

bool T_PIStream::TakeRecordType() {
  if (seen_type_ != nullptr) {
    type_ = seen_type_->atom;
    seen_type_ = nullptr;
  }
  // Records of one type usually follow each other: the atom is kept, and a
  // kept bound atom of the same text is the registry's answer already.
  if (type_ && type_->IsBound() && SameText(type_text_, *type_)) {
    if (CurrentFactory() != nullptr) return true;
    factory_ = types_.FindOrAsk(*type_);
    return factory_ != nullptr;
  }
  // A type name the registry knows is bound at once, as finding its factory
  // would.
  T_NameRegistryEntry* known =
      ExpressionFlags(type_text_.c_str()) == 0 ? root_.Names().Find(type_text_.c_str()) : nullptr;
  if (seen_generation_ != types_.Generation()) {
    for (SeenType& seen : seen_) seen = SeenType();
    seen_generation_ = types_.Generation();
  }
  if (!type_ || (known != nullptr ? !type_->IsBound() || type_->entry != known : !SameText(type_text_, *type_))) {
    type_ = AtomRef(known != nullptr ? NewBoundAtom(known) : NewFreeAtom(type_text_.c_str(), type_text_.size()));
  }
  factory_ = types_.FindOrAsk(*type_);
  // Handlers may have registered factories meanwhile; what was seen before
  // is checked against the registry as it is now.
  if (seen_generation_ != types_.Generation()) {
    for (SeenType& seen : seen_) seen = SeenType();
    seen_generation_ = types_.Generation();
  }
  if (factory_ != nullptr && type_->IsBound()) {
    SeenType& seen = seen_[next_seen_];
    next_seen_ = (next_seen_ + 1) % kSeenTypes;
    seen.entry = type_->entry;
    seen.atom = type_;
    seen.factory = factory_;
    seen.head = TextHead(type_->entry->text, type_->entry->length);
    seen.length = type_->entry->length;
  }
  return factory_ != nullptr;
}

NodeHolder T_PIStream::MakeNode() {
  T_NameAtom* type = seen_type_ != nullptr ? seen_type_->atom.Get() : type_.Get();
  if (type == nullptr) return nullptr;
  if (T_TypeFactory* factory = CurrentFactory()) return factory->Create();
  return MakeNodeOfType(types_, *type);
}

T_NameAtom* T_PIStream::BindRecordName(uint32_t place) {
  // Interned here, as the container's insertion would intern it, without
  // a copy of the text on the way; a name expression keeps its own text.
  KnownName spare;
  KnownName* known = &spare;
  uint64_t head = 0;
  if (place < kNamePlaces) {
    std::vector<KnownName>& names = KnownNames();
    if (place >= names.size()) names.resize(size_t(place) + 1);
    known = &names[place];
    head = TextHead(name_.data, name_.size);
    if (known->entry != nullptr && known->length == name_.size && known->head == head &&
        (name_.size <= 8 || SameNameBytes(known->entry->text + 8, name_.data + 8, name_.size - 8))) {
      record_name_.entry = known->entry;
      return &record_name_;
    }
  }
  if (!name_whole_) {
    // Still in the buffer as ReadRecord found it.
    const auto* bytes = reinterpret_cast<const uint8_t*>(name_.data);
    const size_t size = StoredTextLength(bytes, name_.size, HeldFrom(bytes));
    if (size != name_.size) head = TextHead(name_.data, size);
    name_.size = size;
    name_whole_ = true;
  }
  if (!HoldsExpression(name_.data, name_.size)) {
    known->entry = root_.Names().FindOrAdd(name_.data, name_.size);
    known->head = head;
    known->length = name_.size;
    record_name_.entry = known->entry;
    return &record_name_;
  }
  free_name_ = AtomRef(NewFreeAtom(name_.data, name_.size));
  return free_name_.Get();
}

uint64_t T_PIStream::TextHeadSlowly(const char* text, size_t size) const {
  uint64_t head = 0;
  const size_t taken = std::min<size_t>(size, 8);
  for (size_t i = 0; i < taken; ++i) head |= uint64_t(uint8_t(text[i])) << (8 * i);
  return head;
}

T_LoadedNames& T_PIStream::LoadedNames() {
  const size_t depth = record_ends_.size();
  if (depth >= loaded_names_.size()) loaded_names_.resize(depth + 1);
  if (!loaded_names_[depth]) loaded_names_[depth].reset(new T_LoadedNames());
  return *loaded_names_[depth];
}

void T_PIStream::CheckPlaces() const {
  for (const T_FillPlace& place : places_) {
    if (place.at->IsDead() || place.at->CurrentNode() != place.child) ThrowDatabaseError(kErrGeneral);
  }
}

bool T_LoadedNames::Start(uint32_t count) {
  if (busy_) return false;
  if (++stamp_ == 0) {
    // After four billion directories every slot is stale anyway.
    std::fill(slots_.begin(), slots_.end(), Slot{nullptr, 0});
    stamp_ = 1;
  }
  used_ = 0;
  const size_t wanted = size_t{std::min(count, kAheadNames)} * 2 + 2;
  if (slots_.empty() || size_t{mask_} + 1 < wanted) {
    size_t size = 64;
    while (size < wanted) size *= 2;
    Grow(size);
  }
  busy_ = true;
  return true;
}

void T_LoadedNames::Grow(size_t size) {
  std::vector<Slot> old(size, Slot{nullptr, 0});
  old.swap(slots_);
  mask_ = uint32_t(size - 1);
  used_ = 0;
  for (const Slot& slot : old) {
    if (slot.stamp == stamp_ && stamp_ != 0) Add(slot.name);
  }
}

NodeHolder T_PIStream::ReadStream(const char* expected_format) {
  uint8_t magic[sizeof kStreamMagic];
  ReadBytes(magic, sizeof magic);
  uint32_t version = ReadUInt32();
  uint32_t kind = ReadUInt32();
  if (std::memcmp(magic, kStreamMagic, sizeof magic) != 0 || version != kStreamVersion ||
      kind != kStreamKind) {
    ThrowDatabaseError(kErrBadStream);
  }
  if (!ReadText(type_text_)) ThrowDatabaseError(kErrBadStream);
  if (!ReadText(format_type_)) ThrowDatabaseError(kErrBadStream);
  // A document of another kind is refused before anything is made for it.
  if (expected_format != nullptr && format_type_ != expected_format) return nullptr;
  type_ = AtomRef(NewFreeAtom(type_text_.c_str(), type_text_.size()));
  seen_type_ = nullptr;
  factory_ = nullptr;
  // The loaded tree's entries and nodes are cut from load blocks, one after
  // another, instead of one pool allocation each.
  LoadBlockScope blocks;
  NodeHolder node = MakeNode();
  if (!node) ThrowDatabaseError(kErrBadStream);
  node->Load(*this);
  return node;
}

T_FilePIStream::T_FilePIStream(T_TypeRegistry& types, T_Root& root,
                               Veltra_StreamCallback progress, void* progress_user)
    : T_PIStream(&T_StreamFile::Callback, nullptr, types, root), file_(progress, progress_user) {
  SetUser(&file_);
}

bool T_FilePIStream::Open(const char* name) {
  if (!file_.Open(name, "rb")) return false;
  SetKnownSize(file_.Size());
  return true;
}

}  // namespace database
