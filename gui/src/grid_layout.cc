/*
 * Builds a grid of gadgets from a stream of tagged commands and turns a box into a box for each
 * visible gadget. Commands and attributes write into the table's pair or the current frame's
 * pairs, and new lines and cells copy from the frame when they are made. A cell is shared by its
 * column line and its row line, and the item list holds the items that have a gadget. ComputeSizes
 * gathers cell sizes into lines and lines into the grid and caches the result; Place runs it
 * first, then fits each axis to the box.
 */
#include "gui/grid.h"

#include <algorithm>
#include <cstdlib>

#include "gui/child_call.h"

// The grid layout engine: cells placed by row or column, line sizes gathered
// from the cells, and space shared out to lines and cells on placement.

namespace intui_gui {

using intui_msg::IDC_Ref;

namespace {

// Half away from zero: a share of `amount` over `parts`.
int32_t RoundedShare(int64_t amount, int64_t parts) {
  if (parts <= 0) return 0;
  // Half the divisor goes on with the sign of the amount: 7 over 2 is (7 + 1) / 2 = 4, and -7
  // gives -4.
  const int64_t half = parts / 2;
  return static_cast<int32_t>((amount + (amount < 0 ? -half : half)) / parts);
}

int32_t Fraction16(int32_t fraction, int32_t value) {
  // The product needs 64 bits: 25 percent is 16384, and 16384 * 200 >> 16 = 50.
  return static_cast<int32_t>((static_cast<int64_t>(fraction) * value) >> 16);
}

// A percentage as 16.16.
int32_t Percent16(int32_t percent) {
  return static_cast<int32_t>((static_cast<int64_t>(percent) * 65536) / 100);
}

int32_t Component(const IDC_SizePair& size, int32_t axis) {
  return axis == 0 ? size.width : size.height;
}

// The larger of two optional values (-1: none).
int32_t LargerGiven(int32_t a, int32_t b) { return a < 0 ? b : (b < 0 ? a : std::max(a, b)); }

// A used size inside `available`: a fraction of it, grown by a share of the
// rest, kept inside.
int32_t FractionSize(int32_t size, int32_t size_fraction, int32_t grow_fraction,
                     int32_t available) {
  if (size_fraction > 0) size = Fraction16(size_fraction, available);
  // With 60 used of 200 and a growth of 25 percent, 140 are left and 35 of them are added, which
  // makes 95.
  if (grow_fraction > 0) size += Fraction16(grow_fraction, available - size);
  // A negative space would give clamp an upper bound below its lower one, so it counts as 0.
  return std::clamp(size, 0, std::max(available, 0));
}

// Where a size sits in its space by alignment.
int32_t AlignedOffset(int32_t align, int32_t free) {
  switch (align) {
    case kGridAlignStart: return 0;
    case kGridAlignEnd: return free;
    // Centres, with an odd unit going in front: 5 free gives 3. Under fill the size equals the
    // space, so the offset is 0.
    default: return (free + 1) / 2;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Items

IDC_GridItem::IDC_GridItem(IDC_GuiInterface* gadget_in, bool owned_in)
    : gadget(gadget_in), owned(owned_in) {
  node.child = gadget_in;
  node.active = true;
}

IDC_GridItem::~IDC_GridItem() {
  // An item emptied by RemoveChild, or a filler, has nothing to close or free.
  if (gadget == nullptr) return;
  if (gadget_open) ChildCall([&] { return gadget->Close(); });
  // The gadget no longer reaches the grid (its destructor would ask it to
  // remove the gadget again).
  gadget->SetParent(nullptr);
  if (owned) ChildCall([&] { return gadget->DeletingDestructor(1); });
}

void IDC_GridItem::Dispose() { delete this; }

void IDC_GridItem::SetBox(const IDC_Box& new_box) {
  box = new_box;
  if (gadget != nullptr && gadget_open) ChildCall([&] { return gadget->SetBox(&box); });
}

bool IDC_GridItem::Open() {
  grid_open = true;
  // Empty and hidden cells count as opened, so they do not fail the whole grid's Open.
  if (gadget == nullptr || hidden) return true;
  gadget_open = ChildCall([&] { return gadget->Open(); });
  return gadget_open;
}

void IDC_GridItem::Close() {
  grid_open = false;
  if (gadget != nullptr && gadget_open) ChildCall([&] { return gadget->Close(); });
  gadget_open = false;
}

// ---------------------------------------------------------------------------
// Building

IDC_GridLayout::IDC_GridLayout(IDC_GridGroup* owner) : owner_(owner) { SetOrientation(); }

IDC_GridLayout::~IDC_GridLayout() {
  ReleaseItems(&retired_);
  for (auto& item : items_) {
    if (item->gadget_open) item->Close();
  }
  // Cells also hold references, so an item lives on until the lines below are cleared as well.
  items_.clear();
  sets_[0].lines.clear();
  sets_[1].lines.clear();
}

void IDC_GridLayout::SetOrientation() {
  // Row-major is the only orientation the toolkit builds: set 0 holds the
  // columns (axis 1), set 1 the rows (axis 2), and cells fill a row.
}

IDC_GridAttrPair* IDC_GridLayout::Target() {
  IDC_GridFrame& frame = Frame();
  // -1 selects the table; 0 to 2 select a pair of the current frame. Pair 0 is copied into new
  // lines and pair 2 into new cells.
  return frame.target < 0 ? &table_ : &frame.pairs[frame.target];
}

void IDC_GridLayout::Command(int32_t tag) {
  IDC_GridAttrPair* t = Target();
  IDC_GridAttrs& a = t->axis[0];
  IDC_GridAttrs& b = t->axis[1];
  // The second parameter is a mask: 1 for the minimum, 2 for the maximum. Tag 27 comes in as 27 -
  // 25 = 2 and touches only the maximum.
  auto set_from_content = [](IDC_GridAttrs& r, int which, uint8_t value) {
    if (which & 1) r.minimum_from_content = value;
    if (which & 2) r.maximum_from_content = value;
  };
  switch (tag) {
    case 1: Frame().target = -1; break;
    case 2: Frame().target = 0; break;
    case 3: Frame().target = 1; break;
    case 4: Frame().target = 2; break;
    case 5: row_done_ = true; break;
    case 7:
      // End of a rebuild: retired gadgets that were not added again are released, the last span's
      // places are filled, and only then is the layout requested.
      ClearCells();
      FillRow();
      owner_->Update();
      break;
    case 8: *t = IDC_GridAttrPair{}; break;
    case 9: a.align = kGridAlignStart; break;
    case 10: a.align = kGridAlignEnd; break;
    case 11: a.align = kGridAlignCentre; break;
    case 12: a.align = kGridAlignFill; break;
    case 13: b.align = kGridAlignStart; break;
    case 14: b.align = kGridAlignEnd; break;
    case 15: b.align = kGridAlignCentre; break;
    case 16: b.align = kGridAlignFill; break;
    case 17: a.align = b.align = kGridAlignCentre; break;
    case 18: a.align = b.align = kGridAlignFill; break;
    case 26: case 27: case 28: set_from_content(a, tag - 25, 1); break;
    case 29: case 30: case 31: set_from_content(b, tag - 28, 1); break;
    case 32: set_from_content(a, 2, 1); set_from_content(b, 2, 1); break;
    case 33: set_from_content(a, 1, 1); set_from_content(b, 1, 1); break;
    case 34: set_from_content(a, 3, 1); set_from_content(b, 3, 1); break;
    case 35: case 36: case 37: set_from_content(a, tag - 34, 0); break;
    case 38: case 39: case 40: set_from_content(b, tag - 37, 0); break;
    case 41: set_from_content(a, 2, 0); set_from_content(b, 2, 0); break;
    case 42: set_from_content(a, 1, 0); set_from_content(b, 1, 0); break;
    case 43: set_from_content(a, 3, 0); set_from_content(b, 3, 0); break;
    case 68:
      if (depth_ < 3) {
        // The new frame starts as a copy, so inner changes build on the outer values and vanish on
        // the pop. At depth 3 a push does nothing.
        frames_[depth_ + 1] = frames_[depth_];
        ++depth_;
        SetOrientation();
      }
      break;
    case 69:
      if (depth_ > 0) {
        --depth_;
        SetOrientation();
      }
      break;
    case 75: GetCellAttrs(); break;
    case 76: SetCellAttrs(); break;
    default: break;
  }
}

void IDC_GridLayout::SetAttr(int32_t tag, int32_t value) {
  IDC_GridAttrPair* t = Target();
  IDC_GridAttrs& a = t->axis[0];
  IDC_GridAttrs& b = t->axis[1];
  // Growth is not limited, size is: 150 becomes 98304 for a growth fraction but 65536 for a size
  // fraction.
  const int32_t percent = Percent16(value);
  const int32_t size_fraction = Percent16(std::clamp(value, 0, 100));
  switch (tag) {
    case 6: column_limit_ = value; break;
    case 19: a.margin_before = value; break;
    case 20: a.margin_after = value; break;
    case 21: b.margin_before = value; break;
    case 22: b.margin_after = value; break;
    case 23: a.margin_before = a.margin_after = value; break;
    case 24: b.margin_before = b.margin_after = value; break;
    case 25: a.margin_before = a.margin_after = b.margin_before = b.margin_after = value; break;
    case 44: a.minimum = value; break;
    case 45: a.preferred = value; break;
    case 46: a.maximum = value; break;
    case 47: b.minimum = value; break;
    case 48: b.preferred = value; break;
    case 49: b.maximum = value; break;
    case 50: a.minimum_extra = value; break;
    case 51: a.preferred_extra = value; break;
    case 52: a.maximum_extra = value; break;
    case 53: b.minimum_extra = value; break;
    case 54: b.preferred_extra = value; break;
    case 55: b.maximum_extra = value; break;
    case 56: a.gap = value; break;
    case 57: b.gap = value; break;
    case 58: a.gap = b.gap = value; break;
    case 59: a.grow_fraction = percent; break;
    case 60: b.grow_fraction = percent; break;
    case 61: a.grow_fraction = b.grow_fraction = percent; break;
    case 62: a.size_fraction = size_fraction; break;
    case 63: b.size_fraction = size_fraction; break;
    case 64: a.size_fraction = b.size_fraction = size_fraction; break;
    case 65: a.weight = value; break;
    case 66: b.weight = value; break;
    case 67: a.weight = b.weight = value; break;
    case 70:
      if (value >= 0 && value <= 3) {
        std::copy(std::begin(saved_[value].pairs), std::end(saved_[value].pairs),
                  std::begin(Frame().pairs));
      }
      break;
    case 71:
      if (value >= 0 && value <= 3) {
        std::copy(std::begin(Frame().pairs), std::end(Frame().pairs),
                  std::begin(saved_[value].pairs));
      }
      break;
    case 72:
      // A negative value spans the whole column limit, or 1000 columns without one; 0 and 1 mean
      // no span. With a limit of 4, -1 gives 4. The span goes to the next cell alone.
      pending_column_span_ = value < 0 ? (column_limit_ > 0 ? column_limit_ : 1000)
                             : value < 2 ? 0
                                         : value;
      break;
    case 73: pending_row_span_ = value < 2 ? 0 : value; break;
    case 74: hidden_for_new_cells_ = value != 0; break;
    case 77: Frame().pairs[1].axis[0].gap = value; break;
    case 78: Frame().pairs[0].axis[1].gap = value; break;
    default: break;
  }
}

IDC_GridLine* IDC_GridLayout::LineAt(int32_t set, int32_t index, bool make) {
  auto& lines = sets_[set].lines;
  if (index < 0) return nullptr;
  // Missing lines before the index are made too, so that a position in the vector is the line's
  // index.
  while (make && static_cast<int32_t>(lines.size()) <= index) {
    auto line = std::make_unique<IDC_GridLine>();
    line->axis = set;
    // Copied once: later changes to the frame do not reach a line that exists.
    line->attrs = Frame().pairs[0].axis[set];
    line_counter_ = (line_counter_ + 1) & 0xFFFF;
    // Both sets draw on one counter, kept to 16 bits, and the set's base key tells columns from
    // rows. After a Reset the first column gets kGridColumnKey + 1 and the first row kGridRowKey +
    // 2.
    line->id = line_counter_ + (set == 0 ? kGridColumnKey : kGridRowKey);
    lines.push_back(std::move(line));
  }
  return index < static_cast<int32_t>(lines.size()) ? lines[index].get() : nullptr;
}

void IDC_GridLayout::BringUp(IDC_GridItem* item) {
  item->hidden = hidden_for_new_cells_;
  if (item->gadget == nullptr) return;
  if (open_ && !item->gadget_open) item->Open();
  IDC_GuiInterface* gadget = item->gadget;
  const bool enable = enabled_ && enable_permitted_;
  const bool show = shown_ && show_permitted_ && !item->hidden;
  ChildCall([&] { return gadget->Enable(enable); });
  ChildCall([&] { return gadget->Show(show); });
  if (active_) {
    ChildCall([&] { gadget->Activate(true); });
    item->active = true;
  }
}

// Puts an item at a fixed place, replacing what is there, and brings its gadget to the grid's
// present state. The item must not be null.
void IDC_GridLayout::Receive(int32_t column, int32_t row, IDC_Ref<IDC_GridItem> item) {
  IDC_Ref<IDC_GridCell> cell(new IDC_GridCell);
  IDC_GridLine* column_line = LineAt(0, column, true);
  IDC_GridLine* row_line = LineAt(1, row, true);
  if (!cell || column_line == nullptr || row_line == nullptr) return;
  cell->item = item;
  cell->attrs[0] = Frame().pairs[2].axis[0];
  cell->attrs[1] = Frame().pairs[2].axis[1];
  // Whatever was at that place leaves the item list.
  for (IDC_GridCell* old : {column_line->CellAt(row), row_line->CellAt(column)}) {
    if (old == nullptr || old->item.Get() == item.Get()) continue;
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [old](const IDC_Ref<IDC_GridItem>& i) {
                                  return i.Get() == old->item.Get();
                                }),
                 items_.end());
  }
  // Skipped places become null references, so readers must check each cell.
  if (column_line->cells.size() <= static_cast<size_t>(row)) column_line->cells.resize(row + 1);
  if (row_line->cells.size() <= static_cast<size_t>(column)) row_line->cells.resize(column + 1);
  // One cell object under both lines: sizes are gathered from either side, and both entries have
  // to be kept in step.
  column_line->cells[row] = cell;
  row_line->cells[column] = cell;
  // Fillers and empty cells stay off the list, so code walking items_ may use the gadget
  // unchecked.
  if (item->gadget != nullptr) items_.push_back(item);
  BringUp(item.Get());
  changed_ = true;
}

void IDC_GridLayout::PlaceFillers(int32_t column, int32_t row, int32_t columns, int32_t rows) {
  IDC_GridAttrPair& cells = Frame().pairs[2];
  // Receive copies the frame's cell attributes, so the spans are written there for the fillers and
  // the kept values restored afterwards.
  const IDC_GridAttrPair kept = cells;
  for (int32_t r = row; r < row + rows; ++r) {
    for (int32_t c = column; c < column + columns; ++c) {
      if (r == row && c == column) continue;
      IDC_Ref<IDC_GridItem> filler(new IDC_GridItem(nullptr, false));
      if (!filler) continue;
      // -1 marks places in the first cell's own row or column, -2 the rest. For 2 columns by 3
      // rows, five fillers are made: three get -1 and two get -2.
      const int32_t span = (r == row || c == column) ? -1 : -2;
      cells.axis[0].span = span;
      cells.axis[1].span = span;
      Receive(c, r, filler);
    }
  }
  cells = kept;
}

void IDC_GridLayout::AddCell(IDC_Ref<IDC_GridItem> item, bool force) {
  // The previous cell's column span still owes places in this row; they have to exist before the
  // next place is chosen.
  if (pending_fillers_ > 0 && !row_done_) FillRow();
  IDC_GridAttrPair& cells = Frame().pairs[2];
  cells.axis[0].span = pending_column_span_;
  cells.axis[1].span = pending_row_span_;
  int32_t column = column_;
  int32_t row = row_;
  last_column_ = column;
  last_row_ = row;
  int32_t placed_column = -1, placed_row = -1;
  // Walks to the first free place, wrapping where a row ends. With a limit of 3, a cell spanning 2
  // from column 0 leaves one filler for column 1; the next cell takes column 2 and ends the row.
  for (;;) {
    if (row_done_) {
      row_done_ = false;
      column = 0;
      ++row;
      pending_fillers_ = 0;
    }
    // Looking does not make lines: a row that does not exist yet is free throughout.
    IDC_GridLine* row_line = LineAt(1, row, false);
    const bool free = force || row_line == nullptr || row_line->CellAt(column) == nullptr;
    if (free) {
      placed_column = column;
      placed_row = row;
      Receive(column, row, item);
    }
    ++column;
    if (column_limit_ > 0 && column >= column_limit_) row_done_ = true;
    if (free) break;
  }
  column_ = column;
  row_ = row;
  const int32_t column_span = cells.axis[0].span;
  const int32_t row_span = cells.axis[1].span;
  // A span serves one cell, so the frame is left without one.
  cells.axis[0].span = 0;
  cells.axis[1].span = 0;
  // A row span reaches rows that later cells will search, so its whole block is filled at once. A
  // span of columns alone is filled when the next cell or the end of the build needs it.
  if (row_span > 1) {
    PlaceFillers(placed_column, placed_row, std::max(column_span, 1), row_span);
  } else if (column_span > 1) {
    pending_fillers_ = column_span - 1;
    // A span that runs over the limit gets no fillers: with a limit of 3, a cell in column 1
    // spanning 3 leaves column_ at 2 and owes 2, and 2 + 2 > 3 ends the row.
    if (column_limit_ > 0 && column_ + pending_fillers_ > column_limit_) {
      row_done_ = true;
      pending_fillers_ = 0;
    }
  }
  pending_column_span_ = 0;
  pending_row_span_ = 0;
}

void IDC_GridLayout::AddEmptyCell(bool force) {
  IDC_Ref<IDC_GridItem> item(new IDC_GridItem(nullptr, false));
  if (item) AddCell(item, force);
}

void IDC_GridLayout::FillRow() {
  // The places that the last cell's column span owes, as forced empty cells
  // marked -2.
  while (pending_fillers_ > 0 && !row_done_) {
    --pending_fillers_;
    IDC_Ref<IDC_GridItem> item(new IDC_GridItem(nullptr, false));
    if (!item) continue;
    const int32_t column = column_;
    Receive(column, row_, item);
    IDC_GridLine* row = LineAt(1, row_, false);
    IDC_GridCell* cell = row != nullptr ? row->CellAt(column) : nullptr;
    if (cell != nullptr) cell->attrs[0].span = cell->attrs[1].span = -2;
    ++column_;
    if (column_limit_ > 0 && column_ >= column_limit_) row_done_ = true;
  }
  if (row_done_) pending_fillers_ = 0;
}

bool IDC_GridLayout::AddGadget(IDC_GuiInterface* gadget, bool owned, [[maybe_unused]] int32_t unused) {
  if (gadget == nullptr) {
    AddEmptyCell(false);
    return true;
  }
  IDC_Ref<IDC_GridItem> item;
  auto retired = std::find_if(retired_.begin(), retired_.end(),
                              [gadget](const IDC_Ref<IDC_GridItem>& i) { return i->gadget == gadget; });
  // The item comes back with its open state and its first ownership flag, so the gadget survives a
  // rebuild without closing.
  if (retired != retired_.end()) {
    item = *retired;
    retired_.erase(retired);
  } else {
    item = IDC_Ref<IDC_GridItem>(new IDC_GridItem(gadget, owned));
    if (!item) return true;
  }
  // Before the cell is added, since that may already open the gadget.
  gadget->SetParent(owner_);
  AddCell(item);
  return true;
}

void IDC_GridLayout::ReleaseItems(std::vector<IDC_Ref<IDC_GridItem>>* items) {
  for (auto& item : *items) {
    IDC_GuiInterface* gadget = item->gadget;
    if (gadget != nullptr && item->active) ChildCall([&] { gadget->Activate(false); });
    item->active = false;
    item->Close();
  }
  items->clear();
}

void IDC_GridLayout::ClearCells() { ReleaseItems(&retired_); }

void IDC_GridLayout::GetCellAttrs() {
  IDC_GridLine* row = LineAt(1, last_row_, false);
  IDC_GridCell* cell = row != nullptr ? row->CellAt(last_column_) : nullptr;
  if (cell == nullptr) return;
  Frame().pairs[2].axis[0] = cell->attrs[0];
  Frame().pairs[2].axis[1] = cell->attrs[1];
}

void IDC_GridLayout::SetCellAttrs() {
  IDC_GridLine* row = LineAt(1, last_row_, false);
  IDC_GridCell* cell = row != nullptr ? row->CellAt(last_column_) : nullptr;
  if (cell == nullptr) return;
  cell->attrs[0] = Frame().pairs[2].axis[0];
  cell->attrs[1] = Frame().pairs[2].axis[1];
  changed_ = true;
  sizes_valid_ = false;
}

IDC_GridItem* IDC_GridLayout::FindItem(IDC_GuiInterface* gadget) {
  for (auto& item : items_) {
    if (item->gadget == gadget) return item.Get();
  }
  return nullptr;
}

IDC_GridLine* IDC_GridLayout::FindLine(int64_t key) {
  for (auto& set : sets_) {
    for (auto& line : set.lines) {
      if (line->id == key) return line.get();
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Sizes

void IDC_GridLayout::CellSizes(const IDC_GridLine& line, const IDC_GridCell& cell, int32_t axis,
                               int32_t* min, int32_t* pref, int32_t* max) {
  *min = *pref = *max = -1;
  // -1 stands for no value throughout, so a failed query leaves that size unset.
  IDC_GuiInterface* gadget = cell.item->gadget;
  if (gadget != nullptr) {
    IDC_SizePair size{0, 0};
    if (ChildCall([&] { return gadget->GetMinSize(&size); })) *min = Component(size, axis);
    if (ChildCall([&] { return gadget->GetPrefSize(&size); })) *pref = Component(size, axis);
    // Preset, so that a gadget which succeeds without writing has no maximum.
    size = {kUnbounded, kUnbounded};
    if (ChildCall([&] { return gadget->GetMaxSize(&size); })) *max = Component(size, axis);
    if (*max >= kUnbounded) *max = -1;
  }
  const IDC_GridAttrs& l = line.attrs;
  const IDC_GridAttrs& c = cell.attrs[axis];
  // Line and cell margins do not add up; the larger one counts on each side. They go on the
  // preferred and maximum sizes but not on the minimum.
  const int32_t margins = std::max(l.margin_before, c.margin_before) +
                          std::max(l.margin_after, c.margin_after);
  if (*pref >= 0) *pref += margins;
  if (*max >= 0) *max += margins;
  // An alignment set on the line or the cell lifts the content's upper limit; a given maximum
  // still applies below.
  if (l.align != 0 || c.align != 0) *max = -1;
  const int32_t explicit_min = LargerGiven(l.minimum, c.minimum);
  const int32_t explicit_max = LargerGiven(l.maximum, c.maximum);
  const int32_t explicit_pref = LargerGiven(l.preferred, c.preferred);
  // A given value beats the content, and the content counts only when both the line and the cell
  // allow it.
  if (explicit_min >= 0) {
    *min = explicit_min;
  } else if (l.minimum_from_content == 0 || c.minimum_from_content == 0) {
    *min = -1;
  }
  if (explicit_max >= 0) {
    *max = explicit_max;
  } else if (l.maximum_from_content == 0 || c.maximum_from_content == 0) {
    *max = -1;
  }
  if (explicit_pref >= 0) *pref = explicit_pref;
  if (*min >= 0) *min += std::max(l.minimum_extra, c.minimum_extra);
  if (*pref >= 0) *pref += std::max(l.preferred_extra, c.preferred_extra);
  if (*max >= 0) *max += std::max(l.maximum_extra, c.maximum_extra);
  // The preferred size wins a conflict: with a minimum of 90, a preferred 80 and a maximum of 60,
  // both limits become 80.
  if (*max >= 0 && *pref > *max) *max = *pref;
  if (*pref >= 0 && *min > *pref) *min = *pref;
}

void IDC_GridLayout::LineSizes(IDC_GridLine* line) {
  line->minimum = line->preferred = line->maximum = -1;
  line->weight = 0;
  line->empty = true;
  const int32_t axis = line->axis;
  for (auto& ref : line->cells) {
    IDC_GridCell* cell = ref.Get();
    // Hidden items are passed over, so a line holding nothing else stays empty and takes neither
    // room nor a gap.
    if (cell == nullptr || !cell->item || cell->item->hidden) continue;
    line->empty = false;
    // A filler or a spanning cell keeps its line in use but adds no size to it.
    if (cell->item->gadget == nullptr || cell->attrs[axis].span > 1) continue;
    int32_t min, pref, max;
    CellSizes(*line, *cell, axis, &min, &pref, &max);
    line->minimum = std::max(line->minimum, min);
    line->preferred = std::max(line->preferred, pref);
    if (max >= 0) line->maximum = line->maximum < 0 ? max : std::min(line->maximum, max);
    line->weight = std::max(line->weight, cell->attrs[axis].weight);
  }
  line->content_maximum = line->maximum;
  const int32_t fixed = line->fixed[axis];
  if (fixed > 0) {
    line->preferred = fixed;
    // A fixed length of 50 caps a looser or missing maximum at 50, but a maximum of 40 stays.
    line->maximum = line->maximum < 0 ? fixed : std::min(line->maximum, fixed);
  }
}

void IDC_GridLayout::SetSizes(int32_t s) {
  IDC_GridLineSet& set = sets_[s];
  const IDC_GridAttrs& table = table_.axis[s];
  int32_t min = 0, pref = 0, max = 0;
  bool bounded = false, first = true;
  for (auto& line : set.lines) {
    LineSizes(line.get());
    if (line->empty) continue;
    const int32_t gap = first ? 0 : std::max(table.gap, line->attrs.gap);
    first = false;
    // Gaps and margins are left out of the minimum, since Distribute can squeeze them away.
    min += std::max(line->minimum, 0);
    pref += std::max(line->preferred, 0) + gap;
    if (line->maximum >= 0) {
      max += line->maximum + gap;
      bounded = true;
    }
  }
  const int32_t margins = table.margin_before + table.margin_after;
  pref += margins;
  max = bounded ? max + margins : -1;
  // A table alignment lifts the limit summed from the lines; a given maximum still applies below.
  if (table.align != 0) max = -1;
  if (table.minimum >= 0) {
    min = table.minimum;
  } else if (table.minimum_from_content == 0) {
    min = -1;
  }
  if (table.maximum >= 0) {
    max = table.maximum;
  } else if (table.maximum_from_content == 0) {
    max = -1;
  }
  if (table.preferred >= 0) pref = table.preferred;
  if (min >= 0) min += table.minimum_extra;
  if (pref >= 0) pref += table.preferred_extra;
  if (max >= 0) max += table.maximum_extra;
  if (max >= 0 && pref > max) max = pref;
  if (min > pref) min = pref;
  set.minimum = min;
  set.preferred = pref;
  set.maximum = max;
}

void IDC_GridLayout::ComputeSizes() {
  // A change to the cells or their attributes shows here only after sizes_valid_ is cleared.
  if (sizes_valid_) return;
  SetSizes(0);
  SetSizes(1);
  // -1 is internal; callers get 0 or kUnbounded in its place.
  min_ = {std::max(sets_[0].minimum, 0), std::max(sets_[1].minimum, 0)};
  max_ = {sets_[0].maximum < 0 ? kUnbounded : std::min(sets_[0].maximum, kUnbounded),
          sets_[1].maximum < 0 ? kUnbounded : std::min(sets_[1].maximum, kUnbounded)};
  pref_ = {std::max(sets_[0].preferred, 0), std::max(sets_[1].preferred, 0)};
  sizes_valid_ = true;
}

// ---------------------------------------------------------------------------
// Placement

namespace {

// Both ends belong to the line: 10 to 19 is 10 long, and a length of 0 has its end at start - 1.
int32_t LineSize(const IDC_GridLine* line) { return line->end - line->start + 1; }
void SetLineSize(IDC_GridLine* line, int32_t size) { line->end = line->start + size - 1; }

bool CanTake(const IDC_GridLine* line, int32_t size, bool growing) {
  if (growing) return line->maximum < 0 || size < line->maximum;
  return size > std::max(line->minimum, 0);
}

// A shortfall is first taken from the margins and gaps that are not 0.
void ShrinkSpacing(int32_t* margins, std::vector<int32_t>& gaps, int32_t* delta) {
  std::vector<int32_t*> pool;
  for (int i = 0; i < 2; ++i) {
    if (margins[i] != 0) pool.push_back(&margins[i]);
  }
  for (int32_t& gap : gaps) {
    if (gap != 0) pool.push_back(&gap);
  }
  int32_t serve = static_cast<int32_t>(pool.size());
  for (int32_t* value : pool) {
    // No entry goes below 0, and what a small one cannot give passes to those after it. A
    // shortfall of 12 over 2, 10 and 6 takes 2, then 5 of the remaining 10, then 5.
    const int32_t share = std::max(RoundedShare(*delta, serve--), -*value);
    *value += share;
    *delta -= share;
  }
}

// Shares by weight among the lines that can still grow or shrink, in rounds,
// since a line that reaches its limit hands its rest to the next round.
void ShareByWeight(std::vector<IDC_GridLine*>& lines, int32_t* delta) {
  for (int round = 0; round < 7 && *delta != 0; ++round) {
    const bool growing = *delta > 0;
    int64_t total = 0;
    for (IDC_GridLine* line : lines) {
      if (line->weight >= 1 && CanTake(line, LineSize(line), growing)) total += line->weight;
    }
    if (total == 0) break;
    for (IDC_GridLine* line : lines) {
      const int32_t size = LineSize(line);
      if (line->weight < 1 || !CanTake(line, size, growing) || total <= 0) continue;
      const int32_t share =
          static_cast<int32_t>((static_cast<int64_t>(*delta) * line->weight +
                                (growing ? total / 2 : -total / 2)) / total);
      // Removing the served weight lets the last line take the exact rest: 10 over weights 1 and 2
      // gives (10 + 1) / 3 = 3, then (7 * 2 + 1) / 2 = 7.
      total -= line->weight;
      int32_t wanted = size + share;
      if (growing && line->maximum >= 0) wanted = std::min(wanted, line->maximum);
      if (!growing) wanted = std::max(wanted, std::max(line->minimum, 0));
      SetLineSize(line, wanted);
      *delta -= wanted - size;
    }
  }
}

// Space left over when every line is at its maximum goes past the maxima: to
// the weighted lines by weight, or evenly when none has a weight.
void GrowPastMaxima(std::vector<IDC_GridLine*>& lines, int32_t* delta) {
  std::vector<IDC_GridLine*> takers;
  int64_t total = 0;
  for (IDC_GridLine* line : lines) {
    if (line->weight > 0) {
      takers.push_back(line);
      total += line->weight;
    }
  }
  if (takers.empty()) {
    int32_t serve = static_cast<int32_t>(lines.size());
    for (IDC_GridLine* line : lines) {
      // Dividing the rest by the lines still to serve loses nothing to rounding: 10 over 3 lines
      // gives 3, 4 and 3.
      const int32_t share = RoundedShare(*delta, serve--);
      SetLineSize(line, LineSize(line) + share);
      *delta -= share;
    }
    return;
  }
  for (IDC_GridLine* line : takers) {
    const int32_t share = RoundedShare(static_cast<int64_t>(*delta) * line->weight, total);
    total -= line->weight;
    SetLineSize(line, LineSize(line) + share);
    *delta -= share;
  }
}

// A shortfall left when every line is at its minimum comes off the largest
// lines first, down towards the next size.
void ShrinkLargest(std::vector<IDC_GridLine*>& lines, int32_t* delta) {
  for (int round = 0; round < 7 && *delta < 0; ++round) {
    int32_t largest = 0, next = 0, count = 0;
    for (IDC_GridLine* line : lines) largest = std::max(largest, LineSize(line));
    if (largest <= 0) break;
    for (IDC_GridLine* line : lines) {
      const int32_t size = LineSize(line);
      if (size == largest) {
        ++count;
      } else {
        next = std::max(next, size);
      }
    }
    // Goes no further than the next size, nor than the shortfall. With 50, 50 and 30 and 46 too
    // many, the first round takes 40 and leaves 30 each; the second takes 2 from each. Minimums
    // are not consulted here.
    int32_t step = std::max(static_cast<int32_t>(-static_cast<int64_t>(largest - next) * count),
                            *delta);
    int32_t serve = count;
    for (IDC_GridLine* line : lines) {
      if (LineSize(line) != largest) continue;
      const int32_t share = RoundedShare(step, serve--);
      SetLineSize(line, LineSize(line) + share);
      step -= share;
      *delta -= share;
    }
  }
}

}  // namespace

void IDC_GridLayout::Distribute(int32_t s, std::vector<IDC_GridLine*>& lines, int32_t* margins,
                                std::vector<int32_t>& gaps, int32_t* delta) {
  IDC_GridLineSet& set = sets_[s];
  // Spacing gives way before any line and just once per placement; PlaceAxis clears the flag.
  if (*delta < 0 && !set.shrunk) {
    set.shrunk = true;
    ShrinkSpacing(margins, gaps, delta);
  }
  ShareByWeight(lines, delta);
  if (*delta > 0) GrowPastMaxima(lines, delta);
  ShrinkLargest(lines, delta);
}

void IDC_GridLayout::PlaceAxis(int32_t s, int32_t box_start, int32_t box_length) {
  IDC_GridLineSet& set = sets_[s];
  const IDC_GridAttrs& table = table_.axis[s];
  set.shrunk = false;
  std::vector<IDC_GridLine*> lines;
  std::vector<int32_t> gaps;
  for (auto& line : set.lines) {
    if (line->empty) continue;
    // gaps[i] lies in front of line i, so the first is 0.
    gaps.push_back(lines.empty() ? 0 : std::max(table.gap, line->attrs.gap));
    lines.push_back(line.get());
  }
  int32_t margins[2] = {table.margin_before, table.margin_after};
  const int32_t available = box_length - margins[0] - margins[1];
  int32_t used = available;
  if (table.align != kGridAlignFill) {
    // set.preferred includes the margins, while the space to fill does not.
    used = FractionSize(set.preferred - margins[0] - margins[1], table.size_fraction,
                        table.grow_fraction, available);
  }
  int32_t offset = AlignedOffset(table.align, available - used);
  // The lines at their preferred sizes, one after the other.
  int32_t total = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    lines[i]->start = 0;
    lines[i]->end = std::max(lines[i]->preferred, 0) - 1;
    total += gaps[i] + lines[i]->Size();
  }
  int32_t delta = used - total;
  // A box of 100 from 0 with margins of 10 and 10 and lines preferring 90, without gaps, has room
  // for 80. The shortfall of 10 takes 5 from each margin, and the lines run from 5 to 94.
  for (int pass = 0; pass < 8 && delta != 0 && !lines.empty(); ++pass) {
    const int32_t margins_before = margins[0] + margins[1];
    Distribute(s, lines, margins, gaps, &delta);
    // Margins given up make the room larger.
    const int32_t freed = margins_before - (margins[0] + margins[1]);
    if (freed > 0) {
      used += freed;
      // Lines that needed the margins have no free space left to be aligned in.
      offset = 0;
    }
  }
  int32_t position = box_start + margins[0] + offset;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t size = lines[i]->Size();
    position += gaps[i];
    lines[i]->start = position;
    lines[i]->end = position + size - 1;
    position += size;
  }
  set.last_start = box_start;
  set.last_length = box_length;
}

void IDC_GridLayout::Place(const IDC_Box& box) {
  // PlaceAxis relies on the preferred sizes and empty marks this leaves in the lines.
  ComputeSizes();
  box_ = box;
  PlaceAxis(0, box.left, box.Width());
  PlaceAxis(1, box.top, box.Height());
  changed_ = false;
  // Each cell's extent on both axes, then its item's box inside it.
  for (size_t r = 0; r < sets_[1].lines.size(); ++r) {
    IDC_GridLine* row = sets_[1].lines[r].get();
    if (row->empty) continue;
    for (size_t c = 0; c < row->cells.size(); ++c) {
      IDC_GridCell* cell = row->CellAt(c);
      if (cell == nullptr || !cell->item || cell->item->gadget == nullptr || cell->item->hidden) {
        continue;
      }
      // Receive makes the column and the row together, so a column exists for each cell in a row.
      IDC_GridLine* column = sets_[0].lines[c].get();
      int32_t edges[2][2];
      const size_t index[2] = {c, r};
      for (int32_t axis = 0; axis < 2; ++axis) {
        auto& lines = sets_[axis].lines;
        const int32_t span = std::max(cell->attrs[axis].span, 1);
        // A span may run past the last line, or end on empty ones; it is cut back to a line that
        // was placed.
        size_t last = std::min(index[axis] + span - 1, lines.size() - 1);
        while (last > index[axis] && lines[last]->empty) --last;
        IDC_GridLine* line = axis == 0 ? column : row;
        const IDC_GridAttrs& l = line->attrs;
        const IDC_GridAttrs& a = cell->attrs[axis];
        const int32_t start = line->start + std::max(l.margin_before, a.margin_before);
        const int32_t end = lines[last]->end - std::max(l.margin_after, a.margin_after);
        const int32_t space = end - start + 1;
        const int32_t align = a.align != 0 ? a.align : l.align;
        int32_t size = space;
        if (align != kGridAlignFill) {
          IDC_SizePair pref{0, 0};
          IDC_GuiInterface* gadget = cell->item->gadget;
          // Asked anew because the line kept only the largest of its cells' sizes.
          ChildCall([&] { return gadget->GetPrefSize(&pref); });
          size = FractionSize(Component(pref, axis), LargerGiven(a.size_fraction, l.size_fraction),
                              std::max(a.grow_fraction, l.grow_fraction), space);
        }
        // A gadget of 40 centred in 100 units from 10 gets offset 30 and covers 40 to 79.
        edges[axis][0] = start + AlignedOffset(align, space - size);
        edges[axis][1] = edges[axis][0] + size - 1;
      }
      cell->item->SetBox({edges[0][0], edges[1][0], edges[0][1], edges[1][1]});
    }
  }
}

}  // namespace intui_gui
