// Path objects: ordered lists of name parts that lead from a start node to a
// node. A path whose first part is the root part "/" is absolute.
//
// Path texts: parts separated by "/" or "\"; a leading "/" makes the path
// absolute; empty parts are skipped; a ":" directly before a separator ends
// its part and stays in it with the separator ("c:/"); a part holds at most
// 127 bytes, and a text with a longer part is refused as a whole.
#ifndef VELTRA_SRC_CORE_PATH_H_
#define VELTRA_SRC_CORE_PATH_H_

#include <cstddef>
#include <cstdint>

#include "base/check.h"
#include "core/block_pool.h"
#include "core/name_atom.h"

namespace database {

class T_Position;

constexpr size_t kMaxPathPartLength = 127;

class T_Path : public BlockPoolObject {
 public:
  T_Path() = default;
  T_Path(const T_Path& other);
  T_Path& operator=(const T_Path& other);
  ~T_Path();
  // Exchanges the two paths' parts.
  void Swap(T_Path& other) noexcept;

  int32_t Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  T_NameAtom& Part(int32_t index) const {
    BASE_DCHECK(index >= 0 && index < count_);
    return *parts_[index].Get();
  }
  T_NameAtom& LastPart() const { return Part(count_ - 1); }
  // The first part is the root part.
  bool IsAbsolute() const;

  // Appends the parts of a text (an absolute text empties the path first).
  // With a registry the new parts are bound to it, else they hold their own
  // text. A part longer than 127 bytes refuses the whole text: false, and
  // the path stays as it was.
  bool Parse(const char* text, T_NameRegistry* registry = nullptr);
  // Appends one part (a part that begins with "/" empties the path first).
  void Append(T_NameAtom* part);
  // Appends the other's parts under the same rule.
  void AppendPath(const T_Path& other);
  // Appends the other's parts of a normalised range, one by one, each under
  // the appending rule.
  void AppendRange(const T_Path& other, int32_t index, int32_t count);
  // Appends the other's parts of a normalised range without the rule.
  void InsertPartsFrom(const T_Path& other, int32_t index, int32_t count);
  // Inserts parts before `index` (0..count); no appending rule.
  void InsertParts(int32_t index, T_NameAtom* const* parts, int32_t n);
  // Overwrites parts from `index` on, growing at the end; no appending rule.
  void WriteParts(int32_t index, T_NameAtom* const* parts, int32_t n);
  void RemoveParts(int32_t index, int32_t n);
  void Clear();

  // Binds every part to the registry in place (expressions stay free).
  void Bind(T_NameRegistry& registry);
  bool IsEqual(const T_Path& other) const;

  // Range rules: a negative index counts from the end (index + n + 1); a
  // negative count ends at n + count + 1. Accepted when the count is 0, or
  // when 0 <= index < n and end <= n. Fills the normalised index and count
  // (a count below 0 acts on nothing).
  bool NormaliseRange(int32_t& index, int32_t& count) const;
  // A single position (insert at, write from): a negative index counts from
  // the end; accepted when 0 <= index <= n.
  bool NormaliseIndex(int32_t& index) const;

  // Size of the text of a range: separators plus part lengths (a root part
  // counts its one byte); false for ranges the read refuses.
  bool RangeTextSize(int32_t index, int32_t count, int32_t* size) const;
  // The text of a range into (buffer, size): false with the buffer emptied
  // when it does not fit, false with the buffer untouched when the range is
  // refused or starts at or after the end.
  bool RangeText(int32_t index, int32_t count, char* buffer, int32_t size) const;

 private:
  // Room for n parts, grown geometrically; the parts keep their order.
  void Reserve(int32_t n);

  // parts_[0..count_) hold references; the rest of the capacity is raw.
  AtomRef* parts_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

// Fills an (empty) path with the absolute path of the node a position
// designates: "/" followed by the names from the top down. With a registry
// the root part is bound to it.
void BuildNodePath(const T_Position& position, T_Path& path, T_NameRegistry* registry);

}  // namespace database

#endif  // VELTRA_SRC_CORE_PATH_H_
