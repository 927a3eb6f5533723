// The component factory: the type handle the companion hands in is looked
// up in the library's selector; components 1000 and 1001 are canvas views on
// canvas nodes, handed out as their component shells.
#include <cstdint>
#include <new>

#include "base/comref.h"
#include "base/export_boundary.h"
#include "canvas/app_base.h"
#include "canvas/canvas_view.h"
#include "canvas/canvas_view_shell.h"
#include "canvas_editor/library_names.h"
#include "core/canvas_log.h"
#include "kcom/component.h"
#include "project/library_protocol.h"
#include "registry.h"

using canvas_ns::T_CanvasView;
using interface_kcom_ns::IDC_Unknown;

namespace canvas_editor_ns {
namespace {

// An iterator that is freed unless someone takes it (the view's setters
// empty the holder).
class IteratorHolder {
 public:
  explicit IteratorHolder(Veltra_Iterator iterator) : iterator_(iterator) {}
  ~IteratorHolder() { Veltra_Free_t(iterator_); }
  IteratorHolder(const IteratorHolder&) = delete;
  IteratorHolder& operator=(const IteratorHolder&) = delete;
  Veltra_Iterator get() const { return iterator_; }
  Veltra_Iterator* slot() { return &iterator_; }

 private:
  Veltra_Iterator iterator_;
};

// A view on a new canvas node `name` under `place`, adopted by the node;
// its shell (count for the caller) or null.
IDC_Unknown* MakeViewForNode(Veltra_Iterator place, const char* name, T_CanvasView** view_out) {
  if (Veltra_Make_tpsy(place, nullptr, name, CanvasNodeType()) == 0) return nullptr;
  main_ns::T_Base* base = canvas_ns::ApplicationBaseAtFixedPath();
  T_CanvasView* view = T_CanvasView::Make(base, nullptr);
  if (view == nullptr) {
    // No view for the node: the node, made for it alone, goes again.
    Veltra_Remove_tpsi(place, nullptr, name, 1);
    return nullptr;
  }
  void* words[2] = {nullptr, view};
  // The node adopts the view whatever the answer; a failed request leaves
  // no component.
  if (Veltra_Read_tpsyssi(place, nullptr, name, nullptr, kRequestNames[kRequestComponent], words, sizeof(words)) == 0)
    return nullptr;
  *view_out = view;
  return static_cast<IDC_Unknown*>(words[0]);
}

// The view's binding, asked as the proof that the component is a canvas
// view; true when offered.
bool OffersBinding(IDC_Unknown* component) {
  T_ComRef<IDC_Unknown> binding;
  return kcom::QueryThrough(component, canvas_ns::IDC_CanvasBinding::kId.guid, binding.out()) == 0;
}

IDC_Unknown* ViewAtPlace(IDC_Unknown* context) {
  if (context == nullptr) return nullptr;
  T_ComRef<IDC_Unknown> place_interface;
  if (kcom::QueryThrough(context, IDC_CreationPlace::kId.guid, place_interface.out()) != 0) return nullptr;
  // The creation context is the caller's: asked through the border's guard.
  auto* const offered = static_cast<IDC_CreationPlace*>(place_interface.get());
  IteratorHolder place(seh_ns::TryOutside([&] { return offered->AllocPlaceIterator(); }).value_or(nullptr));
  place_interface.reset();
  if (place.get() == nullptr) return nullptr;
  IteratorHolder folder(Veltra_AllocMakeDir_tpsi(place.get(), nullptr, kPlaceFolderName, 0));
  if (folder.get() == nullptr) return nullptr;
  T_CanvasView* view = nullptr;
  T_ComRef<IDC_Unknown> component(MakeViewForNode(folder.get(), kPlaceNodeName, &view));
  if (!component || !OffersBinding(component.get())) return nullptr;
  // The context's place first, then the node: the view keeps the last.
  view->SetNodeIterator(place.slot());
  IteratorHolder node(Veltra_AllocIterator_tps(folder.get(), nullptr, kPlaceNodeName));
  view->SetNodeIterator(node.slot());
  return component.Take();
}

IDC_Unknown* ViewAtFixedNode() {
  IteratorHolder place(Veltra_AllocIterator_tps(nullptr, nullptr, kStandaloneCanvasPath));
  if (place.get() == nullptr) return nullptr;
  T_CanvasView* view = nullptr;
  T_ComRef<IDC_Unknown> component(MakeViewForNode(place.get(), kFixedNodeName, &view));
  if (!component || !OffersBinding(component.get())) return nullptr;
  view->SetFixedNodeFlag(1);
  IteratorHolder node(Veltra_AllocIterator_tps(place.get(), nullptr, kFixedNodeName));
  view->SetNodeIterator(node.slot());
  return component.Take();
}

int32_t CreateComponent(Veltra_Type type, IDC_Unknown** out, IDC_Unknown* context) {
  Veltra_Selector selector = ComponentSelector();
  if (out == nullptr || selector == nullptr) return -1;
  const int number = Veltra_SelectorID_lys(selector, type, nullptr);
  if (number != kComponentAtPlace && number != kComponentFixedNode) return -1;
  *out = number == kComponentAtPlace ? ViewAtPlace(context) : ViewAtFixedNode();
  if (*out == nullptr) {
    CANVAS_LOG("\aCanvasEditor: component %d not made", number);
    return -1;
  }
  return 0;
}

}  // namespace
}  // namespace canvas_editor_ns

extern "C" int32_t Library_QKCom_yaa(Veltra_Type type, IDC_Unknown** out, IDC_Unknown* context) {
  return seh_ns::PlainExport(-1, [&] { return canvas_editor_ns::CreateComponent(type, out, context); });
}
