// T_ElementSet: a counted list of hits (element, hit object) ordered by the
// hit object's float depth, as a hit test returns it and the controller keeps
// it as its selection. The item array always has exactly the item count.
#ifndef CANVAS_ELEMENT_SET_H_
#define CANVAS_ELEMENT_SET_H_

#include <cstdint>

#include "canvas/scene_counted.h"

namespace canvas_ns {

// What a hit leaves in a set: its depth and three words of hit information.
class IDC_HitObject : public IDC_Unknown {
 public:
  static constexpr IDC_NamedGUID kId = {
      {0x6c1e07a3, 0x51d3, 0x4b0e, {0x9a, 0x47, 0x20, 0x8f, 0x3c, 0x61, 0xd5, 0x03}}, "canvas_ns::IDC_HitObject"};
  virtual float HitDepth() = 0;
  virtual void ReadHitInfo(uint64_t* three_words) = 0;
  // Called by ForEachHit with the item's first word.
  virtual void ForHitItem(uint64_t first_word) = 0;
  // What the interaction controller tells a hit part: the pointer is over
  // it, dragged data is over it.
  virtual void SetHovered(bool) {}
  virtual void SetDropMark(bool) {}
  // The pointer shape the part asks for while hovered (a cursor kind) and
  // its priority among overlapping parts; false when it asks for none.
  virtual bool CursorRequest(int32_t* kind, float* priority) {
    (void)kind, (void)priority;
    return false;
  }
};

// Counted by hand: items move between arrays as bytes.
struct T_ElementSetItem {
  IDC_Unknown* element;  // counted
  IDC_HitObject* hit;    // counted
  uint64_t info[3];
};
static_assert(sizeof(T_ElementSetItem) == 40, "an item has 40 bytes");

class IDC_ElementSet : public IDC_Unknown {
 public:
  static constexpr IDC_NamedGUID kId = {
      {0x6c1e07a4, 0x51d3, 0x4b0e, {0x9a, 0x47, 0x20, 0x8f, 0x3c, 0x61, 0xd5, 0x04}}, "canvas_ns::IDC_ElementSet"};
};

class T_ElementSet : public kcom::TComponent<T_ElementSet, IDC_ElementSet> {
 public:
  static const IDC_NamedGUID& ClassRecord();
  static kcom::T_ClassLock& ClassLock() { return CanvasLibraryLock(); }

  // A new set (count 1) with the same items; null when it cannot be made.
  virtual T_Ref<T_ElementSet> Clone();
  virtual bool IsEmpty();
  virtual int32_t Count();
  virtual void Add(IDC_Unknown* element, IDC_HitObject* hit);
  virtual void Remove(IDC_HitObject* hit);
  virtual void Clear();
  // No range check: index is 0..Count()-1.
  virtual IDC_HitObject* GetHit(int32_t index);
  virtual IDC_Unknown* GetElement(int32_t index);
  virtual uint64_t* GetItemInfo(int32_t index);
  // Smallest depth first when ascending, else largest first.
  virtual void Sort(bool ascending);
  // Removes the items with low <= depth < high.
  virtual void RemoveDepthRange(float low, float high);
  // Removes up to `count` items from `start` on; -1 removes to the end.
  virtual void RemoveRange(int32_t start, int32_t count);
  virtual void Refresh();
  virtual void ForEachHit();
  virtual int32_t IndexOf(IDC_HitObject* hit);
  // The first item with low <= depth <= high, -1 when none.
  virtual int32_t FindDepth(float low, float high);

 private:
  friend class kcom::TComponent<T_ElementSet, IDC_ElementSet>;
  T_ElementSet() = default;
  ~T_ElementSet() override;
  // Drops item `index` and its two references.
  void RemoveAt(int32_t index);

  T_ElementSetItem* items_ = nullptr;
  int32_t count_ = 0;
};

// A new empty set with count 1; null when it cannot be allocated.
T_Ref<T_ElementSet> CreateElementSet();

// Clears the target, then adds each of the source's items (when a source is
// given) in index order.
void AssignElementSet(T_ElementSet* target, T_ElementSet* source);

}  // namespace canvas_ns

#endif  // CANVAS_ELEMENT_SET_H_
