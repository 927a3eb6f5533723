// The grid group: a layout element that arranges its children as a table
// of rows and columns, with cells that span lines, attributes per table,
// line and cell (margins, gaps, alignment, fractions, weights, size
// overrides) and a distribution of spare or missing space over the lines.
//
// A grid is built in one style: choose an attribute target, write
// attributes through numbered tags (Command for tags without a value,
// SetAttr for tags with one), add gadgets one by one (each takes the next
// free cell) and finish with command 7. To rebuild: Reset, add the gadgets
// again (they keep their cells' items and native windows), command 7.
//
// Axis 1 is horizontal (columns, widths), axis 2 vertical (rows, heights).
#ifndef GUI_GRID_H_
#define GUI_GRID_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "base/export_boundary.h"
#include "gui/counted.h"
#include "gui/gui_interface.h"
#include "gui/layout.h"

namespace intui_gui {

// One axis's attributes of the table, a line or a cell.
struct IDC_GridAttrs {
  int32_t align = 0;  // 0 default (centre), 1 centre, 2 start, 3 end, 4 fill
  int32_t margin_before = 0;
  int32_t margin_after = 0;
  int32_t gap = 0;
  int32_t grow_fraction = 0;   // 16.16
  int32_t size_fraction = -1;  // 16.16; -1 or 0: not used
  int32_t weight = 1;
  int32_t span = 0;  // cells: lines covered; -1 and -2 mark fillers
  int32_t minimum = -1;
  int32_t maximum = -1;
  int32_t preferred = -1;
  int32_t minimum_extra = 0;
  int32_t maximum_extra = 0;
  int32_t preferred_extra = 0;
  uint8_t minimum_from_content = 1;
  uint8_t maximum_from_content = 1;
};
static_assert(sizeof(IDC_GridAttrs) == 60, "an attribute record is 60 bytes");

// The two axes' records.
struct IDC_GridAttrPair {
  IDC_GridAttrs axis[2];
};

// The three pairs of a frame and the pair the tags write.
struct IDC_GridFrame {
  IDC_GridAttrPair pairs[3];  // 0 new lines, 1 kept aside, 2 new cells
  int32_t target = -1;        // -1 the table pair, else 0 to 2
};

// Alignments.
constexpr int32_t kGridAlignCentre = 1;
constexpr int32_t kGridAlignStart = 2;
constexpr int32_t kGridAlignEnd = 3;
constexpr int32_t kGridAlignFill = 4;

// The key of the whole table; line keys carry these bits.
constexpr int64_t kGridTableKey = 0x80000001;
constexpr int32_t kGridColumnKey = 0x40000;
constexpr int32_t kGridRowKey = 0x20000;

class IDC_GridGroup;

// A cell's element: the gadget (null for a filler) and what the grid knows
// of it. Its node is what NextChild walks.
class IDC_GridItem : public IDC_DefaultPoolObject, public intui_msg::IDC_Counted<IDC_GridItem> {
 public:
  IDC_GridItem(IDC_GuiInterface* gadget, bool owned);
  virtual ~IDC_GridItem();
  virtual void Dispose();

  void SetBox(const IDC_Box& box);
  bool Open();
  void Close();

  IDC_LayoutNode node{};
  IDC_GuiInterface* gadget;
  IDC_Box box{};
  bool owned;
  bool hidden = false;
  bool grid_open = false;
  bool gadget_open = false;
  bool active = false;
};

struct IDC_GridCell : IDC_DefaultPoolObject, intui_msg::IDC_Counted<IDC_GridCell> {
  void Dispose() { delete this; }
  intui_msg::IDC_Ref<IDC_GridItem> item;
  IDC_GridAttrs attrs[2];
};

// One row or column.
struct IDC_GridLine {
  int32_t axis = 0;  // 0 columns (axis 1), 1 rows (axis 2)
  int32_t id = 0;
  std::vector<intui_msg::IDC_Ref<IDC_GridCell>> cells;  // by the other coordinate
  IDC_GridAttrs attrs;
  int32_t minimum = -1;
  int32_t preferred = -1;
  int32_t maximum = -1;
  int32_t content_maximum = -1;  // before a fixed size caps it
  int32_t start = 0;
  int32_t end = -1;
  int32_t fixed[2] = {0, 0};
  int32_t weight = 0;
  bool empty = true;

  IDC_GridCell* CellAt(size_t index) const {
    return index < cells.size() ? cells[index].Get() : nullptr;
  }
  int32_t Size() const { return end - start + 1; }
};

struct IDC_GridLineSet {
  std::vector<std::unique_ptr<IDC_GridLine>> lines;
  int32_t minimum = -1;
  int32_t preferred = -1;
  int32_t maximum = -1;
  bool shrunk = false;
  int32_t last_start = 0;
  int32_t last_length = -1;
};

class IDC_GridLayout : public IDC_DefaultPoolObject {
 public:
  explicit IDC_GridLayout(IDC_GridGroup* owner);
  ~IDC_GridLayout();
  IDC_GridLayout(const IDC_GridLayout&) = delete;
  IDC_GridLayout& operator=(const IDC_GridLayout&) = delete;

  void SetOrientation();
  // Tags without a value and with one; others do nothing.
  void Command(int32_t tag);
  void SetAttr(int32_t tag, int32_t value);
  // Null adds an empty cell. True.
  bool AddGadget(IDC_GuiInterface* gadget, bool owned, int32_t unused = 0);
  void AddEmptyCell(bool force);
  void AddCell(intui_msg::IDC_Ref<IDC_GridItem> item, bool force = false);
  void FillRow();
  void ClearCells();
  void GetCellAttrs();
  void SetCellAttrs();
  void PushAttrs() { Command(68); }

  // The sizes (computed when not valid).
  void ComputeSizes();
  void Place(const IDC_Box& box);
  IDC_GridLine* FindLine(int64_t key);
  IDC_GridItem* FindItem(IDC_GuiInterface* gadget);
  IDC_GridFrame& Frame() { return frames_[depth_]; }
  int32_t Depth() const { return depth_; }
  IDC_GridAttrPair& TablePair() { return table_; }
  const IDC_GridLineSet& Columns() const { return sets_[0]; }
  const IDC_GridLineSet& Rows() const { return sets_[1]; }
  IDC_GridFrame& Saved(int32_t slot) { return saved_[slot]; }

 private:
  friend class IDC_GridGroup;
  IDC_GridAttrPair* Target();
  IDC_GridLine* LineAt(int32_t set, int32_t index, bool make);
  void Receive(int32_t column, int32_t row, intui_msg::IDC_Ref<IDC_GridItem> item);
  void PlaceFillers(int32_t column, int32_t row, int32_t columns, int32_t rows);
  void BringUp(IDC_GridItem* item);
  void ReleaseItems(std::vector<intui_msg::IDC_Ref<IDC_GridItem>>* items);
  void CellSizes(const IDC_GridLine& line, const IDC_GridCell& cell, int32_t axis, int32_t* min,
                 int32_t* pref, int32_t* max);
  void LineSizes(IDC_GridLine* line);
  void SetSizes(int32_t set);
  void PlaceAxis(int32_t set, int32_t start, int32_t length);
  void Distribute(int32_t set, std::vector<IDC_GridLine*>& lines, int32_t* margins,
                  std::vector<int32_t>& gaps, int32_t* delta);

  IDC_GridGroup* owner_;
  std::vector<intui_msg::IDC_Ref<IDC_GridItem>> items_;
  std::vector<intui_msg::IDC_Ref<IDC_GridItem>> retired_;
  IDC_GridLineSet sets_[2];  // columns, rows
  IDC_GridAttrPair table_;
  IDC_Box box_{0, 0, -1, -1};
  IDC_SizePair min_{0, 0};
  IDC_SizePair pref_{0, 0};
  IDC_SizePair max_{kUnbounded, kUnbounded};
  int32_t last_column_ = 0;
  int32_t last_row_ = 0;
  int32_t column_ = 0;
  int32_t row_ = 0;
  IDC_GridFrame saved_[4];
  IDC_GridFrame frames_[4];
  int32_t depth_ = 0;
  int32_t fixed_width_ = 0;
  int32_t fixed_height_ = 0;
  int32_t column_limit_ = 0;
  int32_t pending_fillers_ = 0;
  int32_t pending_column_span_ = 0;
  int32_t pending_row_span_ = 0;
  int32_t line_counter_ = 0;
  bool enable_permitted_ = true;
  bool enabled_ = true;
  bool show_permitted_ = true;
  bool shown_ = true;
  bool active_ = false;
  bool open_ = false;
  bool sizes_valid_ = false;
  bool row_done_ = false;
  bool row_major_ = true;
  bool changed_ = false;
  bool hidden_for_new_cells_ = false;
};

class IDC_GridGroup : public IDC_GuiGroupInterface {
 public:
  IDC_GridGroup();
  // Made and added to `parent`.
  explicit IDC_GridGroup(IDC_GuiInterface* parent);
  virtual ~IDC_GridGroup();
  void* DeletingDestructor(uint32_t flags) override {
    return seh_ns::CalledOperation<void*>(nullptr, [&]() -> void* { return DeleteElement(this, flags); });
  }

  bool Show(bool show) override;
  bool Enable(bool enable) override;
  bool GetBox(IDC_Box* box) override;
  bool SetBox(const IDC_Box* box) override;
  bool GetMinSize(IDC_SizePair* size) override;
  bool GetPrefSize(IDC_SizePair* size) override;
  bool GetMaxSize(IDC_SizePair* size) override;
  bool GetExtent(IDC_SizePair* size, int64_t key, int32_t kind) override;
  bool SetExtent(const IDC_SizePair* size, int64_t key, int32_t kind) override;
  void ResetSizes() override;
  bool UpdateSizes() override;
  IDC_LayoutNode* NextChild(IDC_LayoutNode* node) override;
  IDC_GuiInterface* ChildOfNode(IDC_LayoutNode* node) override;
  IDC_LayoutNode* FindChildNode(IDC_GuiInterface* element) override;
  bool AddChild(IDC_GuiInterface* element) override;
  bool RemoveChild(IDC_GuiInterface* element) override;
  bool Open() override;
  bool Close() override;
  void Activate(bool active) override;
  bool SetFont(IDC_GuiFontInterface* font) override;
  bool Redraw(bool flag) override;
  bool IsVertical() override;

  void Reset();
  void Update();
  IDC_GridLayout* Grid() { return layout_; }

 private:
  IDC_GridLayout* layout_;
};

}  // namespace intui_gui

#endif  // GUI_GRID_H_
