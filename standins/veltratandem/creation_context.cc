// The creation context the companion hands a component made at the
// caller's place (the canvas editor's component 1000): it yields a new
// iterator on that place, as many times as asked.
#include "canvas_editor/library_names.h"
#include "kcom/component.h"
#include "own_components.h"
#include "veltratandem/tandem_components_controls.h"
#include "veltratandem/tandem_controls.h"

namespace tandem_components {
namespace {

using interface_kcom_ns::IDC_NamedGUID;

kcom::T_ClassLock g_context_lock;

class T_CreationContext
    : public kcom::TComponent<T_CreationContext, canvas_editor_ns::IDC_CreationPlace> {
 public:
  static constexpr IDC_NamedGUID kRecord = {
      {0x5D1C1D41, 0x0C4A, 0x4E57, {0x9A, 0x4D, 0x1E, 0x52, 0x73, 0x0B, 0x66, 0x21}},
      "veltratandem::T_CreationContext"};
  static const IDC_NamedGUID& ClassRecord() { return kRecord; }
  static kcom::T_ClassLock& ClassLock() { return g_context_lock; }

  void SetPlace(Veltra_Iterator place) { place_ = place; }

  Veltra_Iterator AllocPlaceIterator() override {
    Veltra_Iterator copy = place_ != nullptr ? Veltra_Clone_t(place_) : nullptr;
    VeltraTandem_Trace(copy != nullptr ? "context.AllocPlaceIterator -> iterator" : "context.AllocPlaceIterator -> null");
    return copy;
  }

 private:
  friend class kcom::TComponent<T_CreationContext, canvas_editor_ns::IDC_CreationPlace>;
  T_CreationContext() = default;
  ~T_CreationContext() override { Veltra_Free_t(place_); }

  Veltra_Iterator place_ = nullptr;  // ours
  LiveCount live_;
};

}  // namespace
}  // namespace tandem_components

extern "C" interface_kcom_ns::IDC_Unknown* VeltraTandem_NewCreationContext(Veltra_Iterator place) {
  auto* context = tandem_components::T_CreationContext::MakeObject();
  if (context == nullptr) return nullptr;
  context->SetPlace(place != nullptr ? Veltra_Clone_t(place) : nullptr);
  return context->Unknown();
}
