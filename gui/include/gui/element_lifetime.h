// Slot 0 of the toolkit's elements. The shared element interface has no C++
// destructor in its table (the other compiler would lay it out in one slot,
// ours in two); each element class that owns a virtual destructor of its own,
// placed after the shared operations, answers slot 0 through it.
#ifndef GUI_ELEMENT_LIFETIME_H_
#define GUI_ELEMENT_LIFETIME_H_

#include <cstdint>

namespace intui_gui {

// Runs the element's destructor (its most derived one) and, with bit 0 of
// `flags`, gives the memory back to the pool the element came from.
template <class Element>
void* DeleteElement(Element* element, uint32_t flags) {
  if (flags & 1) {
    delete element;
  } else {
    element->~Element();
  }
  return element;
}

}  // namespace intui_gui

#endif  // GUI_ELEMENT_LIFETIME_H_
