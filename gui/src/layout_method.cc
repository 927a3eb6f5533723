// The row/column layout. All arithmetic is 32-bit integer except the
// weights; integer parts are taken by truncation, remainders are carried from
// one child to the next so that no pixel is lost and cells stay contiguous.
#include <algorithm>

#include "gui/child_call.h"
#include "gui/layout.h"

namespace intui_gui {
namespace {

IDC_LayoutNode* NextNode(T_List* children, IDC_LayoutNode* node) {
  return static_cast<IDC_LayoutNode*>(children->Next(node));
}

// Visits the active nodes in list order.
template <class Visit>
void ForActive(T_List* children, Visit visit) {
  // The successor is read from the node after visit returns, so a visit must leave that node in
  // the list.
  for (IDC_LayoutNode* node = NextNode(children, nullptr); node != nullptr;
       node = NextNode(children, node)) {
    if (node->active) visit(node);
  }
}

int32_t Along(const IDC_SizePair& size, bool vertical) {
  return vertical ? size.height : size.width;
}
// Box ends are inclusive: a box from 0 to 9 is 10 pixels long, hence the + 1 and - 1 in the size
// arithmetic.
int32_t& AlongStart(IDC_Box& box, bool vertical) { return vertical ? box.top : box.left; }
int32_t& AlongEnd(IDC_Box& box, bool vertical) { return vertical ? box.bottom : box.right; }

const IDC_SizePair& SizeOf(const IDC_LayoutNode& node, IDC_LayoutMethod_HV::SizeKind which) {
  switch (which) {
    case IDC_LayoutMethod_HV::kMinimum: return node.min_size;
    case IDC_LayoutMethod_HV::kPreferred: return node.pref_size;
    default: return node.max_size;
  }
}

// A node stretches across the axis when both cross attachments are set.
bool StretchesAcross(const IDC_LayoutNode& node, bool vertical) {
  int32_t both = vertical ? (kAttachLeft | kAttachRight) : (kAttachTop | kAttachBottom);
  return (node.flags & both) == both;
}

// One axis of the final placement: shrinks [start, end] to the child's size
// by the two attachment bits of that axis.
void PlaceOnAxis(int32_t* start, int32_t* end, int32_t flags, int32_t near_bit, int32_t far_bit,
                 bool forced, int32_t pref, int32_t max) {
  int32_t size = *end - *start + 1;
  int32_t spare_pref = std::max(0, size - pref);
  int32_t spare_max = std::max(0, size - max);
  bool at_near = (flags & near_bit) != 0;
  bool at_far = (flags & far_bit) != 0;
  // For a span of 0 to 99 with pref 20 and max 40, both bits give 30 to 69, near alone 0 to 19,
  // far alone 80 to 99 and neither 40 to 59. Halving truncates, so an odd spare leaves the child
  // one pixel larger.
  if (at_near && at_far) {
    // A forced child keeps the whole span, even past its maximum.
    if (!forced) {
      *start += spare_max / 2;
      *end -= spare_max / 2;
    }
  } else if (at_near) {
    *end -= spare_pref;
  } else if (at_far) {
    *start += spare_pref;
  } else {
    *start += spare_pref / 2;
    *end -= spare_pref / 2;
  }
}

}  // namespace

// Running totals of one PlaceChildren call over the active nodes. free_space is negative when the
// cells need more than the box offers.
struct IDC_LayoutMethod_HV::Pass {
  int32_t free_space = 0;
  int32_t count = 0;
  float total_weight = 0.0f;
};

// Fills in the active nodes' sizes, margins included, raising pref to at least min and max to at
// least pref, and keeps them while sizes_valid is set. A failed query leaves sizes_valid false, so
// the next call asks the children again.
bool IDC_LayoutMethod_HV::ComputeNodeSizes(T_List* children) {
  if (sizes_valid) return true;
  bool failed = false;
  int32_t widest = 0;
  ForActive(children, [&](IDC_LayoutNode* node) {
    if (failed) return;
    const int32_t h_margin = node->margin_left + node->margin_right;
    const int32_t v_margin = node->margin_top + node->margin_bottom;
    IDC_GuiInterface* child = node->child;

    IDC_SizePair min{0, 0};
    if (!ChildCall([&] { return child->GetMinSize(&min); })) {
      failed = true;
      return;
    }
    node->min_size = {min.width + h_margin, min.height + v_margin};

    IDC_SizePair pref{0, 0};
    // A memo stands in for the child's own answer: largest 30 plus extra 4 gives 34.
    if (node->memo != nullptr) {
      pref = {node->memo->largest_width + node->memo->extra_width,
              node->memo->largest_height + node->memo->extra_height};
    } else if (!ChildCall([&] { return child->GetPrefSize(&pref); })) {
      failed = true;
      return;
    }
    node->pref_size = {std::max(pref.width + h_margin, node->min_size.width),
                       std::max(pref.height + v_margin, node->min_size.height)};

    IDC_SizePair max{kUnbounded, kUnbounded};
    if (!ChildCall([&] { return child->GetMaxSize(&max); })) {
      failed = true;
      return;
    }
    node->max_size = {std::max(max.width + h_margin, node->pref_size.width),
                      std::max(max.height + v_margin, node->pref_size.height)};
    widest = std::max(widest, node->pref_size.width);
  });
  if (failed) return false;
  // This has to wait until widest is final. It can lift pref above max: with widths 30 and 50, a
  // node whose max is 30 gets pref 50.
  if (uniform) ForActive(children, [widest](IDC_LayoutNode* node) { node->pref_size.width = widest; });
  sizes_valid = true;
  return true;
}

bool IDC_LayoutMethod_HV::SumSizes(T_List* children, SizeKind which, IDC_SizePair* size) {
  if (!ComputeNodeSizes(children)) return false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t count = 0;
  bool any_stretch = false;
  int32_t smallest_cross_max = kUnbounded;
  ForActive(children, [&](IDC_LayoutNode* node) {
    const IDC_SizePair& pair = SizeOf(*node, which);
    if (vertical) {
      width = std::max(width, pair.width);
      height += pair.height;
    } else {
      width += pair.width;
      height = std::max(height, pair.height);
    }
    if (StretchesAcross(*node, vertical)) {
      any_stretch = true;
      int32_t cross_max = vertical ? node->max_size.width : node->max_size.height;
      if (cross_max > 0) smallest_cross_max = std::min(smallest_cross_max, cross_max);
    }
    ++count;
  });
  // Replaced before the borders are added, so the cap concerns the children alone: maxima of 200
  // and 4000 give 200 plus borders.
  if (which == kMaximum && cap_cross && any_stretch) {
    (vertical ? width : height) = smallest_cross_max;
  }
  width += border_left + border_right;
  height += border_top + border_bottom;
  if (count > 1) (vertical ? height : width) += (count - 1) * spacing;
  *size = {width, height};
  return true;
}

bool IDC_LayoutMethod_HV::PlaceChildren(T_List* children, const IDC_Box& box) {
  // Sizes come first: if a query fails, last_box and the children's boxes stay as they were.
  if (!ComputeNodeSizes(children)) return false;
  last_box = box;
  IDC_Box inner{box.left + border_left, box.top + border_top, box.right - border_right,
                box.bottom - border_bottom};
  const int32_t inner_start = AlongStart(inner, vertical);
  const int32_t inner_size = AlongEnd(inner, vertical) - inner_start + 1;

  Pass pass;
  int32_t cursor = inner_start;
  ForActive(children, [&](IDC_LayoutNode* node) {
    const int32_t size = Along(from_preferred ? node->pref_size : node->min_size, vertical);
    node->cell = inner;
    AlongStart(node->cell, vertical) = cursor;
    AlongEnd(node->cell, vertical) = cursor + size - 1;
    cursor += size + spacing;
    ++pass.count;
    pass.total_weight += node->weight;
  });
  // Takes back the spacing added after the last cell. Two cells of 10 with spacing 2 in a box of
  // 34 end at 22, leaving 12 free.
  if (pass.count > 0) cursor -= spacing;
  pass.free_space = inner_size - (cursor - inner_start);

  DistributeGaps(children, &pass);
  if (uniform && pass.free_space >= 0) {
    Resize(children, &pass, kPreferred);
  } else {
    // Cells are held to their preferred sizes first. With two cells of 10 in a box of 14 this call
    // changes nothing, and the next one shrinks both to 7.
    if (from_preferred) Resize(children, &pass, kPreferred);
    Resize(children, &pass, kMinimum);
  }
  // What the children did not take goes to the gaps alone.
  pass.total_weight = 0.0f;
  DistributeGaps(children, &pass);
  FinalPlacement(children);
  return true;
}

// Shifts whole cells to open space before, between and after them, without resizing. The
// children's weights count in the divisor d, which leaves their share in free_space for Resize.
// With 80 free, lead and trail weights of 2 and one child of weight 1, d is 5, lead and trail take
// 32 each and 16 remain.
void IDC_LayoutMethod_HV::DistributeGaps(T_List* children, Pass* pass) {
  if (pass->free_space <= 0 || pass->count == 0) return;
  const int32_t free_space = pass->free_space;
  const int32_t d = static_cast<int32_t>((pass->count - 1) * gap_weight + pass->total_weight +
                                         lead_weight + trail_weight);
  if (d <= 0) return;
  const int32_t lead = static_cast<int32_t>(free_space * lead_weight / d);
  const int32_t trail = static_cast<int32_t>(free_space * trail_weight / d);
  int32_t shift = lead;
  int32_t consumed = lead + trail;
  int32_t carry = 0;
  int32_t last_gap = 0;
  ForActive(children, [&](IDC_LayoutNode* node) {
    const int32_t s = static_cast<int32_t>(free_space * gap_weight) + carry;
    carry = s % d;
    const int32_t g = s / d;
    // The cell moves before g is added, so a gap opens after its node and the first node shifts by
    // lead alone.
    AlongStart(node->cell, vertical) += shift;
    AlongEnd(node->cell, vertical) += shift;
    shift += g;
    consumed += g;
    last_gap = g;
  });
  // No gap follows the last child.
  consumed -= last_gap;
  pass->free_space -= consumed;
}

// Grows or shrinks the cells by weight in repeated passes, moving later cells along by shift so
// that the gaps stay as they are. With 20 free, three children of weight 1 and a first child that
// can take just 2, used reaches 16, 19 and then 20.
void IDC_LayoutMethod_HV::Resize(T_List* children, Pass* pass, SizeKind lower_bound) {
  if (pass->free_space == 0) return;
  const int32_t target = pass->free_space;
  int32_t used = 0;
  float pass_weight = pass->total_weight;
  for (;;) {
    int32_t divisor = static_cast<int32_t>(pass_weight);
    // Weights adding up to less than 1 truncate to 0, which must not become the divisor.
    if (divisor == 0) divisor = 1;
    const int32_t remaining = target - used;
    int32_t shift = 0;
    int32_t carry = 0;
    float next_weight = 0.0f;
    ForActive(children, [&](IDC_LayoutNode* node) {
      const int32_t s = static_cast<int32_t>(remaining * node->weight) + carry;
      carry = s % divisor;
      int32_t& start = AlongStart(node->cell, vertical);
      int32_t& end = AlongEnd(node->cell, vertical);
      start += shift;
      end += shift;
      const int32_t current = end - start + 1;
      int32_t size = std::min(current + s / divisor, Along(node->max_size, vertical));
      // The lower bound is applied second and so wins where it exceeds the maximum, as uniform
      // widths can.
      size = std::max(size, Along(SizeOf(*node, lower_bound), vertical));
      const int32_t delta = size - current;
      end += delta;
      shift += delta;
      used += delta;
      // Only cells that still changed weigh in the next divisor, so the share of those at a limit
      // goes to the rest.
      if (delta != 0) next_weight += node->weight;
    });
    if (next_weight < 1.0f) break;
    // Shrinking by 6 has a target of -6, met once used has come down to it, hence the reversed
    // comparison for kMinimum.
    if (lower_bound == kPreferred ? used >= target : used <= target) break;
    pass_weight = next_weight;
  }
  pass->free_space -= used;
}

void IDC_LayoutMethod_HV::FinalPlacement(T_List* children) {
  ForActive(children, [&](IDC_LayoutNode* node) {
    const int32_t h_margin = node->margin_left + node->margin_right;
    const int32_t v_margin = node->margin_top + node->margin_bottom;
    IDC_Box inner{node->cell.left + node->margin_left, node->cell.top + node->margin_top,
                  node->cell.right - node->margin_right, node->cell.bottom - node->margin_bottom};
    int32_t flags = node->flags;
    IDC_GuiInterface* child = node->child;
    // WantsFill is asked only when neither the flag nor uniform has settled it. forced adds bits
    // across the axis alone, yet along the axis a child with both bits set also fills its cell
    // past its maximum.
    const bool forced = (flags & kFillAcross) != 0 || uniform || ChildCall([&] { return child->WantsFill(); });
    if (forced) flags |= vertical ? (kAttachLeft | kAttachRight) : (kAttachTop | kAttachBottom);
    // The node's sizes carry the margins; the child's own do not.
    PlaceOnAxis(&inner.left, &inner.right, flags, kAttachLeft, kAttachRight, forced,
                node->pref_size.width - h_margin, node->max_size.width - h_margin);
    PlaceOnAxis(&inner.top, &inner.bottom, flags, kAttachTop, kAttachBottom, forced,
                node->pref_size.height - v_margin, node->max_size.height - v_margin);
    ChildCall([&] { return child->SetBox(&inner); });
  });
}

}  // namespace intui_gui
