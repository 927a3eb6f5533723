/*
 * Answers the layout protocol of a grid element by working directly on its IDC_GridLayout, which
 * holds the cells, lines, sizes and state flags. Size queries first bring the layout's cached
 * sizes up to date, SetBox places the cells, and open, show, enable, activate and font calls go on
 * to the child gadgets. A rebuild runs Reset, then the layout's additions, then its end command,
 * which calls Update; gadgets waiting on the retired list meanwhile can be taken up again without
 * being reopened.
 */
#include <algorithm>
#include <utility>

#include "base/export_boundary.h"
#include "gui/child_call.h"
#include "gui/grid.h"

// The grid group: the element that holds a grid layout, answers the layout
// protocol for it and opens, shows and places its cells' elements.

namespace intui_gui {

using intui_msg::IDC_Ref;

IDC_GridGroup::IDC_GridGroup() : layout_(new IDC_GridLayout(this)) {}

IDC_GridGroup::IDC_GridGroup(IDC_GuiInterface* parent) : IDC_GridGroup() {
  if (parent != nullptr) parent->AddChild(this);
}

IDC_GridGroup::~IDC_GridGroup() {
  EndLiveTokens(this);
  // The layout's destructor closes and unparents the gadgets, so it runs while this group still
  // exists as their parent.
  delete layout_;
  layout_ = nullptr;
}

bool IDC_GridGroup::Show(bool show) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    IDC_GridLayout* g = layout_;
    const bool before = g->shown_ && g->show_permitted_;
    // show_permitted_ can hold the grid back: the request is then only recorded, and children hear
    // of it only when the combined state changes.
    g->shown_ = show;
    const bool now = g->shown_ && g->show_permitted_;
    if (before != now) {
      for (auto& item : g->items_) ChildCall([&] { return item->gadget->Show(now && !item->hidden); });
    }
    return true;
  });
}

bool IDC_GridGroup::Enable(bool enable) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    IDC_GridLayout* g = layout_;
    const bool before = g->enabled_ && g->enable_permitted_;
    g->enabled_ = enable;
    const bool now = g->enabled_ && g->enable_permitted_;
    if (before != now) {
      for (auto& item : g->items_) ChildCall([&] { return item->gadget->Enable(now); });
    }
    return true;
  });
}

bool IDC_GridGroup::GetBox(IDC_Box* box) {
  *box = layout_->box_;
  return true;
}

bool IDC_GridGroup::SetBox(const IDC_Box* box) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    IDC_GridLayout* g = layout_;
    // A fixed size may not exceed the box: 300 in a box 200 wide becomes 200 and stays so.
    if (g->fixed_width_ > box->Width()) g->fixed_width_ = box->Width();
    if (g->fixed_height_ > box->Height()) g->fixed_height_ = box->Height();
    g->Place(*box);
    return true;
  });
}

bool IDC_GridGroup::GetMinSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    layout_->ComputeSizes();
    *size = layout_->min_;
    return true;
  });
}

bool IDC_GridGroup::GetPrefSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    layout_->ComputeSizes();
    *size = layout_->pref_;
    // 0 means no fixed size; a fixed one replaces the computed width even when smaller.
    if (layout_->fixed_width_ > 0) size->width = layout_->fixed_width_;
    if (layout_->fixed_height_ > 0) size->height = layout_->fixed_height_;
    return true;
  });
}

bool IDC_GridGroup::GetMaxSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    layout_->ComputeSizes();
    *size = layout_->max_;
    // Here a fixed size can only lower the limit, never raise it.
    if (layout_->fixed_width_ > 0 && layout_->fixed_width_ < size->width) {
      size->width = layout_->fixed_width_;
    }
    if (layout_->fixed_height_ > 0 && layout_->fixed_height_ < size->height) {
      size->height = layout_->fixed_height_;
    }
    return true;
  });
}

bool IDC_GridGroup::GetExtent(IDC_SizePair* size, int64_t key, int32_t kind) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    IDC_GridLayout* g = layout_;
    g->ComputeSizes();
    if (key == kGridTableKey) {
      switch (kind) {
        case 0:
          // Kind 0 is not a pure read: with no fixed size yet, the current box becomes the fixed
          // size.
          if (g->fixed_width_ < 1) g->fixed_width_ = g->box_.Width();
          if (g->fixed_height_ < 1) g->fixed_height_ = g->box_.Height();
          *size = {g->fixed_width_, g->fixed_height_};
          return true;
        case 1:
          *size = g->min_;
          return true;
        case 2:
          *size = g->max_;
          return true;
        default:
          *size = g->pref_;
          return true;
      }
    }
    IDC_GridLine* line = g->FindLine(key);
    if (line == nullptr) {
      *size = {0, 0};
      return false;
    }
    int32_t value;
    switch (kind) {
      case 0:
        // As for the table, asking pins an unfixed line at its current length.
        if (line->fixed[line->axis] == 0) line->fixed[line->axis] = line->Size();
        value = line->fixed[line->axis];
        break;
      case 1:
        value = line->minimum;
        break;
      case 2:
        // The content's own limit, taken before any fixed size lowered the line's maximum.
        value = line->content_maximum < 0 ? kUnbounded : line->content_maximum;
        break;
      default:
        value = line->preferred;
        break;
    }
    *size = line->axis == 0 ? IDC_SizePair{value, 0} : IDC_SizePair{0, value};
    return true;
  });
}

bool IDC_GridGroup::SetExtent(const IDC_SizePair* size, int64_t key,
                              [[maybe_unused]] int32_t kind) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    IDC_GridLayout* g = layout_;
    g->changed_ = true;
    g->sizes_valid_ = false;
    int32_t* fixed[2];
    if (key == kGridTableKey) {
      fixed[0] = &g->fixed_width_;
      fixed[1] = &g->fixed_height_;
    } else {
      IDC_GridLine* line = g->FindLine(key);
      if (line == nullptr) return false;
      fixed[0] = &line->fixed[0];
      fixed[1] = &line->fixed[1];
    }
    // Two zeros remove the fixed sizes; otherwise only positive values count, so {120, 0} sets the
    // width and leaves the height alone.
    if (size->width == 0 && size->height == 0) {
      *fixed[0] = 0;
      *fixed[1] = 0;
    } else {
      if (size->width > 0) *fixed[0] = size->width;
      if (size->height > 0) *fixed[1] = size->height;
    }
    return true;
  });
}

void IDC_GridGroup::ResetSizes() {
  seh_ns::CalledOperation([&] {
    layout_->sizes_valid_ = false;
    for (auto& item : layout_->items_) ChildCall([&] { item->gadget->ResetSizes(); });
    layout_->changed_ = true;
  });
}

bool IDC_GridGroup::UpdateSizes() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    bool changed = false;
    for (auto& item : layout_->items_) {
      // Every child is asked, even after one has reported a change.
      if (ChildCall([&] { return item->gadget->UpdateSizes(); })) changed = true;
    }
    return changed;
  });
}

IDC_LayoutNode* IDC_GridGroup::NextChild(IDC_LayoutNode* node) {
  return seh_ns::CalledOperation<IDC_LayoutNode*>(nullptr, [&]() -> IDC_LayoutNode* {
    auto& items = layout_->items_;
    size_t i = 0;
    if (node != nullptr) {
      while (i < items.size() && &items[i]->node != node) ++i;
      // An unknown node leaves i at the end, so this step gives null rather than the first child.
      ++i;
    }
    return i < items.size() ? &items[i]->node : nullptr;
  });
}

IDC_GuiInterface* IDC_GridGroup::ChildOfNode(IDC_LayoutNode* node) {
  return node != nullptr ? node->child : nullptr;
}

IDC_LayoutNode* IDC_GridGroup::FindChildNode(IDC_GuiInterface* element) {
  return seh_ns::CalledOperation<IDC_LayoutNode*>(nullptr, [&]() -> IDC_LayoutNode* {
    IDC_GridItem* item = layout_->FindItem(element);
    return item != nullptr ? &item->node : nullptr;
  });
}

bool IDC_GridGroup::AddChild(IDC_GuiInterface* element) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (element == nullptr) return false;
    layout_->AddGadget(element, false);
    layout_->changed_ = true;
    return true;
  });
}

bool IDC_GridGroup::RemoveChild(IDC_GuiInterface* element) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    IDC_GridLayout* g = layout_;
    // A gadget may be waiting on the retired list after a Reset, so both lists are searched.
    for (auto* list : {&g->items_, &g->retired_}) {
      auto found = std::find_if(list->begin(), list->end(),
                                [element](const IDC_Ref<IDC_GridItem>& i) { return i->gadget == element; });
      if (found == list->end()) continue;
      // Keeps the item alive past the erase, which may drop its last reference.
      IDC_Ref<IDC_GridItem> item = *found;
      list->erase(found);
      if (g->active_ && item->active) ChildCall([&] { element->Activate(false); });
      item->active = false;
      item->Close();
      element->SetParent(nullptr);
      // The cells may still name the item: it no longer names the gadget.
      item->gadget = nullptr;
      item->node.child = nullptr;
      // With no gadget and no ownership, the item's destructor leaves the removed element alone.
      item->owned = false;
      g->changed_ = true;
      g->sizes_valid_ = false;
      return true;
    }
    return false;
  });
}

bool IDC_GridGroup::Open() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    IDC_GridLayout* g = layout_;
    bool ok = true;
    for (auto& item : g->items_) {
      if (!item->Open()) {
        ok = false;
        break;
      }
    }
    if (!ok) {
      // One failure closes the whole grid. Items not yet opened are in the list too; their Close
      // only clears flags.
      for (auto& item : g->items_) item->Close();
    }
    g->open_ = ok;
    return ok;
  });
}

bool IDC_GridGroup::Close() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // Cleared first, so that an Update reached from a closing child requests no layout.
    layout_->open_ = false;
    for (auto& item : layout_->items_) item->Close();
    return true;
  });
}

void IDC_GridGroup::Activate(bool active) {
  seh_ns::CalledOperation([&] {
    for (auto& item : layout_->items_) {
      ChildCall([&] { item->gadget->Activate(active); });
      item->active = active;
    }
    layout_->active_ = active;
  });
}

bool IDC_GridGroup::SetFont(IDC_GuiFontInterface* font) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // Children may measure differently in the new font, so the cached sizes are stale.
    layout_->sizes_valid_ = false;
    for (auto& item : layout_->items_) ChildCall([&] { return item->gadget->SetFont(font); });
    return true;
  });
}

bool IDC_GridGroup::Redraw(bool flag) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    for (auto& item : layout_->items_) ChildCall([&] { return item->gadget->Redraw(flag); });
    return true;
  });
}

bool IDC_GridGroup::IsVertical() { return !layout_->row_major_; }

void IDC_GridGroup::Reset() {
  IDC_GridLayout* g = layout_;
  // Leftovers of an earlier rebuild that was not ended go now, before the list is overwritten.
  if (!g->retired_.empty()) g->ClearCells();
  for (auto& item : g->items_) ChildCall([&] { return item->gadget->Show(false); });
  // Hidden but not closed, these wait for AddGadget to take them back; ClearCells releases the
  // rest. Table attributes, frames and the column limit survive a Reset.
  g->retired_ = std::move(g->items_);
  // A moved-from vector has no promised content, so it is emptied explicitly.
  g->items_.clear();
  g->sets_[0] = IDC_GridLineSet{};
  g->sets_[1] = IDC_GridLineSet{};
  g->column_ = g->row_ = 0;
  g->last_column_ = g->last_row_ = 0;
  g->pending_column_span_ = g->pending_row_span_ = 0;
  g->pending_fillers_ = 0;
  g->row_done_ = false;
  g->sizes_valid_ = false;
  g->line_counter_ = 0;
  g->changed_ = true;
  g->SetOrientation();
}

void IDC_GridGroup::Update() {
  IDC_GridLayout* g = layout_;
  if (!g->changed_) return;
  g->sizes_valid_ = false;
  // A closed grid keeps changed_ set; Place clears it.
  if (g->open_) RequestLayout(false);
}

}  // namespace intui_gui
