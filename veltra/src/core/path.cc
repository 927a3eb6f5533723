/*
 * Holds a path as a growing array of counted references to name atoms, and turns text into parts
 * and parts back into text. Parsing splits into a separate path first and then swaps or moves the
 * result in, so a refused text changes nothing. The edits below share one invariant: slots under
 * count_ are constructed references, those from there up to capacity_ are raw memory. A part whose
 * text begins with "/" is the root, and adding one through Parse or the Append methods starts the
 * path afresh.
 */
#include "core/path.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/errors.h"

namespace database {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool BeginsWithRoot(const T_NameAtom& part) { return part.Text()[0] == '/'; }


AtomRef NewPart(const char* text, size_t length, T_NameRegistry* registry) {
  // Bound as BindAtom would bind it, without an own copy of the text on the
  // way; an expression keeps its text.
  if (registry != nullptr && !HoldsExpression(text, length)) {
    return AtomRef(NewBoundAtom(registry->FindOrAdd(text, length)));
  }
  return AtomRef(NewFreeAtom(text, length));
}

void AppendNew(T_Path& parts, AtomRef part) {
  T_NameAtom* atom = part.Get();
  parts.InsertParts(parts.Count(), &atom, 1);
}

// The parts of a text in order; false when a part is longer than the limit.
bool SplitText(const char* text, T_NameRegistry* registry, T_Path& parts) {
  const char* p = text;
  // Only a leading "/" makes a root part; a leading backslash is skipped below like any other
  // separator.
  if (*p == '/') {
    AppendNew(parts, NewPart("/", 1, registry));
    ++p;
  }
  while (*p != 0) {
    while (IsSeparator(*p)) ++p;
    if (*p == 0) break;
    const char* start = p;
    while (*p != 0 && !IsSeparator(*p)) {
      // "c:/" keeps the colon and its separator and ends there.
      if (*p == ':' && IsSeparator(p[1])) {
        // In "c:/dir" p stands on the colon at 1 and moves to 3, so the parts are "c:/" and "dir".
        p += 2;
        break;
      }
      ++p;
    }
    const size_t length = static_cast<size_t>(p - start);
    if (length > kMaxPathPartLength) return false;
    AppendNew(parts, NewPart(start, length, registry));
  }
  return true;
}

// SplitText with a registry, the parts before the last separator taken from
// the registry's last prefix when the text begins with it. A prefix whose
// parts are all bound becomes the new last prefix.
bool SplitBoundText(const char* text, T_NameRegistry& registry, T_Path& parts) {
  // For "a/b/c" the last separator is at 3, so the prefix is the 4 characters "a/b/" and the rest
  // is "c". Texts that name siblings one after another share the prefix and skip its splitting and
  // registry lookups.
  const char* last_separator = nullptr;
  for (const char* p = text; *p != 0; ++p) {
    if (IsSeparator(*p)) last_separator = p;
  }
  if (last_separator == nullptr) return SplitText(text, &registry, parts);
  const size_t prefix_length = static_cast<size_t>(last_separator - text) + 1;
  T_NameRegistry::PathPrefix& last = registry.LastPathPrefix();
  // prefix_length is at least 1, so a last prefix that is still empty never matches.
  if (last.text.size() == prefix_length && SameNameBytes(last.text.data(), text, prefix_length)) {
    for (const EntryRef& entry : last.parts) AppendNew(parts, AtomRef(NewBoundAtom(entry.Get())));
  } else {
    std::string prefix(text, prefix_length);
    const int32_t first = parts.Count();
    if (!SplitText(prefix.c_str(), &registry, parts)) return false;
    std::vector<EntryRef> entries;
    for (int32_t i = first; i < parts.Count(); ++i) {
      // An expression stays unbound and has no registry entry to keep, so the last prefix remains
      // as it was; the parts split so far are still used.
      if (!parts.Part(i).IsBound()) return SplitText(last_separator + 1, &registry, parts);
      entries.emplace_back(parts.Part(i).entry);
    }
    last.text = std::move(prefix);
    last.parts = std::move(entries);
  }
  // No separator follows: the rest is one part, or none.
  return SplitText(last_separator + 1, &registry, parts);
}

}  // namespace

T_Path::T_Path(const T_Path& other) { InsertPartsFrom(other, 0, other.count_); }

T_Path& T_Path::operator=(const T_Path& other) {
  if (this != &other) {
    T_Path copy(other);
    Swap(copy);
  }
  return *this;
}

void T_Path::Swap(T_Path& other) noexcept {
  std::swap(parts_, other.parts_);
  std::swap(count_, other.count_);
  std::swap(capacity_, other.capacity_);
}

T_Path::~T_Path() { Clear(); }

void T_Path::Clear() {
  for (int32_t i = 0; i < count_; ++i) parts_[i].~AtomRef();
  ObjectFree(parts_, sizeof(AtomRef) * static_cast<size_t>(capacity_));
  parts_ = nullptr;
  count_ = 0;
  capacity_ = 0;
}

// Makes room for n parts in all and leaves count_ alone. One by one the capacity goes 4, 6, 9, 13.
// The new slots are raw: a caller must construct a reference in each before it raises count_.
void T_Path::Reserve(int32_t n) {
  if (n <= capacity_) return;
  // Growing by half again keeps appending one part at a time (a link record
  // read part by part) linear in the number of parts.
  const int64_t grown = std::max<int64_t>({int64_t{n}, int64_t{capacity_} + capacity_ / 2, 4});
  const int32_t capacity = static_cast<int32_t>(std::min<int64_t>(grown, INT32_MAX));
  auto* array = static_cast<AtomRef*>(ObjectAlloc(sizeof(AtomRef) * static_cast<size_t>(capacity)));
  for (int32_t i = 0; i < count_; ++i) {
    new (&array[i]) AtomRef(std::move(parts_[i]));
    parts_[i].~AtomRef();
  }
  ObjectFree(parts_, sizeof(AtomRef) * static_cast<size_t>(capacity_));
  parts_ = array;
  capacity_ = capacity;
}

bool T_Path::IsAbsolute() const { return count_ > 0 && BeginsWithRoot(Part(0)); }

// Null counts as empty text, and a text without parts succeeds and leaves the path unchanged. A
// relative text is added to the parts already here; one with a root replaces them. False means
// that a part was too long.
bool T_Path::Parse(const char* text, T_NameRegistry* registry) {
  T_Path parsed;
  const char* whole = text != nullptr ? text : "";
  if (!(registry != nullptr ? SplitBoundText(whole, *registry, parsed) : SplitText(whole, nullptr, parsed))) {
    return false;
  }
  if (parsed.IsEmpty()) return true;
  if (count_ == 0 || BeginsWithRoot(parsed.Part(0))) {
    // The old parts go to the local path, whose destructor releases them.
    std::swap(parts_, parsed.parts_);
    std::swap(count_, parsed.count_);
    std::swap(capacity_, parsed.capacity_);
    return true;
  }
  Reserve(count_ + parsed.count_);
  for (int32_t i = 0; i < parsed.count_; ++i) new (&parts_[count_ + i]) AtomRef(std::move(parsed.parts_[i]));
  count_ += parsed.count_;
  return true;
}

void T_Path::Append(T_NameAtom* part) {
  if (BeginsWithRoot(*part)) {
    AtomRef keep(part);  // the part may belong to this path
    Clear();
    InsertParts(0, &part, 1);
    return;
  }
  InsertParts(count_, &part, 1);
}

// The copy holds references to the atoms, so they outlive the Clear and a path can be appended to
// itself. Only the first part is tested for a root here.
void T_Path::AppendPath(const T_Path& other) {
  if (other.count_ == 0) return;
  T_Path copy(other);
  if (BeginsWithRoot(copy.Part(0))) Clear();
  std::vector<T_NameAtom*> atoms;
  for (int32_t i = 0; i < copy.count_; ++i) atoms.push_back(copy.parts_[i].Get());
  InsertParts(count_, atoms.data(), copy.count_);
}

// Parts go through Append one at a time, so a root in the middle of the range also restarts the
// path: "a", "/", "b" leaves "/", "b". The range is not checked and must lie within other.
void T_Path::AppendRange(const T_Path& other, int32_t index, int32_t count) {
  T_Path copy;
  copy.InsertPartsFrom(other, index, count);
  for (int32_t i = 0; i < copy.count_; ++i) Append(copy.parts_[i].Get());
}

void T_Path::InsertPartsFrom(const T_Path& other, int32_t index, int32_t count) {
  if (count <= 0) return;
  if (&other == this) {
    // Growing would move the parts being copied.
    T_Path copy;
    copy.InsertPartsFrom(other, index, count);
    InsertPartsFrom(copy, 0, count);
    return;
  }
  Reserve(count_ + count);
  // The new references go at the end and share the atoms of the other path; no text is copied.
  for (int32_t i = 0; i < count; ++i) new (&parts_[count_ + i]) AtomRef(other.parts_[index + i].Get());
  count_ += count;
}

void T_Path::InsertParts(int32_t index, T_NameAtom* const* parts, int32_t n) {
  if (n <= 0) return;
  // The parts may be held only by this path: growing and shifting move its
  // references and release none, and the slots filled are empty ones.
  Reserve(count_ + n);
  for (int32_t i = count_ + n - 1; i >= count_; --i) new (&parts_[i]) AtomRef();
  // Runs from the end down so that no part is overwritten before it has moved. Inserting 2 at
  // index 1 of a, b, c moves c to 4 and b to 3, which frees 1 and 2. The index must be from 0 to
  // count_.
  for (int32_t i = count_ - 1; i >= index; --i) parts_[i + n] = std::move(parts_[i]);
  for (int32_t i = 0; i < n; ++i) parts_[index + i] = AtomRef(parts[i]);
  count_ += n;
}

// Overwrites parts from index on and lengthens the path where the range runs past its end: writing
// 2 at index 2 of 3 parts replaces the last and adds one. An index above count_ is not expected,
// as nothing fills the slots between.
void T_Path::WriteParts(int32_t index, T_NameAtom* const* parts, int32_t n) {
  if (n <= 0) return;
  std::vector<AtomRef> written(parts, parts + n);  // the parts may belong to this path
  const int32_t end = index + n;
  if (end > count_) {
    Reserve(end);
    for (int32_t i = count_; i < end; ++i) new (&parts_[i]) AtomRef();
    count_ = end;
  }
  for (int32_t i = 0; i < n; ++i) parts_[index + i] = std::move(written[static_cast<size_t>(i)]);
}

void T_Path::RemoveParts(int32_t index, int32_t n) {
  if (n <= 0) return;
  // Removing 2 at index 1 of 5 parts moves 3 and 4 down to 1 and 2, then destroys slots 3 and 4.
  // The range must lie within the path; the capacity stays.
  for (int32_t i = index + n; i < count_; ++i) parts_[i - n] = std::move(parts_[i]);
  for (int32_t i = count_ - n; i < count_; ++i) parts_[i].~AtomRef();
  count_ -= n;
}

void T_Path::Bind(T_NameRegistry& registry) {
  // Binds the atoms in place, so paths that share them through a copy see them bound too.
  for (int32_t i = 0; i < count_; ++i) BindAtom(*parts_[i], registry);
}

bool T_Path::IsEqual(const T_Path& other) const {
  if (count_ != other.count_) return false;
  for (int32_t i = 0; i < count_; ++i) {
    if (!AtomsEqual(Part(i), other.Part(i))) return false;
  }
  return true;
}

// Turns a range with negative values into a plain one, or returns false and leaves both arguments
// as they were. A negative index counts from one past the end, and a negative count gives the end
// in the same way: with 5 parts, index 1 and count -2 end at 4, which makes 3 parts. The sums are
// 64-bit so that large arguments cannot overflow.
bool T_Path::NormaliseRange(int32_t& index, int32_t& count) const {
  const int64_t n = count_;
  int64_t first = index;
  if (first < 0) first += n + 1;
  const int64_t end = count < 0 ? n + count + 1 : first + count;
  const int64_t length = end - first;
  // An empty range passes without a bounds check, which is why the text methods test the index
  // again.
  if (length != 0 && !(first >= 0 && first < n && end <= n)) return false;
  index = static_cast<int32_t>(first);
  count = length < 0 ? 0 : static_cast<int32_t>(length);
  return true;
}

// Here count_ itself is valid, being the place after the last part; -1 means that place.
bool T_Path::NormaliseIndex(int32_t& index) const {
  int64_t at = index;
  if (at < 0) at += static_cast<int64_t>(count_) + 1;
  if (at < 0 || at > count_) return false;
  index = static_cast<int32_t>(at);
  return true;
}

bool T_Path::RangeTextSize(int32_t index, int32_t count, int32_t* size) const {
  if (!NormaliseRange(index, count) || index >= count_) return false;
  int64_t total = count > 1 ? count - 1 : 0;
  for (int32_t i = 0; i < count; ++i) total += static_cast<int64_t>(Part(index + i).Length());
  *size = static_cast<int32_t>(total);
  return true;
}

bool T_Path::RangeText(int32_t index, int32_t count, char* buffer, int32_t size) const {
  if (!NormaliseRange(index, count) || index >= count_) return false;
  int64_t written = 0;
  bool any_written = false;
  auto put = [&](const char* text, size_t length) {
    // The extra 1 keeps a byte for the terminator at every step, so the final write always fits.
    if (written + static_cast<int64_t>(length) + 1 > size) return false;
    std::memcpy(buffer + written, text, length);
    written += static_cast<int64_t>(length);
    return true;
  };
  for (int32_t i = 0; i < count; ++i) {
    const T_NameAtom& part = Part(index + i);
    bool fits;
    // The root does not set any_written, so no second separator follows it: "/", "a", "b" gives
    // "/a/b".
    if (BeginsWithRoot(part)) {
      fits = put("/", 1);
    } else {
      fits = (!any_written || put("/", 1)) && put(part.Text(), part.Length());
      any_written = true;
    }
    if (!fits) {
      if (size > 0) buffer[0] = 0;
      return false;
    }
  }
  // Reached with no room only when the range was empty, since put refuses any part in that case.
  if (size <= 0) return false;
  buffer[written] = 0;
  return true;
}

}  // namespace database
