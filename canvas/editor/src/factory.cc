// The component factory: the type handle the companion hands in is looked
// up in the library's selector, and components 1000 and 1001 are canvas
// views on canvas nodes, handed out as their component shells.
#include <cstdint>
#include <new>

#include "canvas/canvas_view.h"
#include "canvas_editor/library_names.h"
#include "canvas_log.h"
#include "export_boundary.h"
#include "registry.h"

using interface_kcom_ns::IDC_Unknown;

namespace canvas_editor_ns {
namespace {

int32_t CreateComponent(Veltra_Type type, IDC_Unknown** out, IDC_Unknown* context) {
  (void)context;
  Veltra_Selector selector = ComponentSelector();
  if (out == nullptr || selector == nullptr) return -1;
  const int number = Veltra_SelectorID_lys(selector, type, nullptr);
  if (number != kComponentAtPlace && number != kComponentFixedNode) return -1;
  *out = nullptr;
  CANVAS_LOG("\aCanvasEditor: component %d cannot be made", number);
  return -1;
}

}  // namespace
}  // namespace canvas_editor_ns

extern "C" int32_t Library_QKCom_yaa(Veltra_Type type, IDC_Unknown** out, IDC_Unknown* context) {
  return canvas_editor_ns::GuardedExport(-1, [&] { return canvas_editor_ns::CreateComponent(type, out, context); });
}
