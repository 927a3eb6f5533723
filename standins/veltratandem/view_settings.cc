// The component query for data-tree nodes, answering for every node one
// settings object of the canvas preview (zoom pair, frame size, inner size)
// whose values a test sets. Each query is traced as
//   tandem.QueryNodeComponent canvas_settings_ns::IDC_ZoomSettings -> 0
// and can be made to fail ("tandem.QueryNodeComponent"); the settings
// object's own zoom query can be refused too ("settings.QueryInterface
// canvas_settings_ns::IDC_ZoomSettings").
#include <windows.h>

#include "kcom/component.h"
#include "trace_format.h"
#include "veltratandem/tandem_controls.h"
#include "veltratandem/tandem_settings_controls.h"

namespace {

using canvas_settings_ns::IDC_ZoomSettings;
using interface_kcom_ns::IDC_GUID;
using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;
using standin_trace::Format;

// The member order matters: VeltraTandem_SetViewSettings fills this struct by position, so
// reordering fields of the same type would swap values without a compile error.
struct Values {
  double zoom_x = 1.0, zoom_y = 1.0;
  int32_t frame_width = 660, frame_height = 500;
  int32_t inner_width = 640, inner_height = 480;
};
// Shared by all settings objects, which keep no copy of their own, so an object handed out earlier
// reads new values as soon as they are set.
Values g_values;
// Raised in the constructor and lowered in the destructor of T_SettingsObject, interlocked so that
// objects may come and go on several threads.
volatile LONG g_live = 0;
kcom::T_ClassLock g_lock;

class T_SettingsObject : public kcom::TComponent<T_SettingsObject, IDC_ZoomSettings> {
 public:
  static constexpr IDC_NamedGUID kRecord = {
      {0x7E0C2B94, 0x31A5, 0x4C6E, {0xB2, 0x58, 0x0D, 0x9F, 0x44, 0x17, 0xA3, 0x8C}}, "veltratandem::T_SettingsObject"};
  static const IDC_NamedGUID& ClassRecord() { return kRecord; }
  static kcom::T_ClassLock& ClassLock() { return g_lock; }
  static constexpr bool kAnswersClassId = false;

  T_SettingsObject() { InterlockedIncrement(&g_live); }
  ~T_SettingsObject() override { InterlockedDecrement(&g_live); }

  // Puts a refusal in front of the base class query. The failure control is consulted only when
  // the zoom identifier is asked for, so a query for another identifier goes straight to
  // TComponent. A refusal leaves *out untouched; Veltra_QueryNodeComponent_tiaa has already set it
  // to null.
  int32_t QueryInterface(const IDC_GUID* id, IDC_Unknown** out) override {
    if (id != nullptr && interface_kcom_ns::IsEqualGuid(*id, IDC_ZoomSettings::kId.guid) &&
        VeltraTandem_TakeFailure("settings.QueryInterface") != 0) {
      VeltraTandem_Trace(Format("settings.QueryInterface %s -> -1", IDC_ZoomSettings::kId.name).c_str());
      return -1;
    }
    return TComponent::QueryInterface(id, out);
  }

  // Each pointer is tested on its own, so a caller may pass null for a value it does not want.
  void ReadZoom(double* x, double* y) override {
    if (x != nullptr) *x = g_values.zoom_x;
    if (y != nullptr) *y = g_values.zoom_y;
  }
  void ReadFrameSize(int32_t* width, int32_t* height) override {
    if (width != nullptr) *width = g_values.frame_width;
    if (height != nullptr) *height = g_values.frame_height;
  }
  void ReadInnerSize(int32_t* width, int32_t* height) override {
    if (width != nullptr) *width = g_values.inner_width;
    if (height != nullptr) *height = g_values.inner_height;
  }
};

}  // namespace

extern "C" int Veltra_QueryNodeComponent_tiaa(Veltra_Iterator iterator, int reserved, const IDC_GUID* id,
                                               IDC_Unknown** out) {
  // Returns before the failure control and the trace, so a call without an out pointer leaves no
  // trace line.
  if (out == nullptr) return -1;
  *out = nullptr;
  int answer = -1;
  // The failure control comes last in the condition: a call with a null argument or a nonzero
  // reserved value answers -1 without consulting it.
  if (id != nullptr && iterator != nullptr && reserved == 0 &&
      VeltraTandem_TakeFailure("tandem.QueryNodeComponent") == 0) {
    T_SettingsObject* object = T_SettingsObject::MakeObject();
    if (object != nullptr) {
      answer = object->QueryInterface(id, out);
      // Gives back the reference from MakeObject. After a successful query the caller's reference
      // keeps the object alive; after a refused one nothing here holds it.
      object->Release();
    }
  }
  // These comparisons only choose the name in the trace; a null id is traced as "(other)".
  const bool zoom = id != nullptr && interface_kcom_ns::IsEqualGuid(*id, IDC_ZoomSettings::kId.guid);
  const bool unknown = id != nullptr && interface_kcom_ns::IsEqualGuid(*id, IDC_Unknown::kId.guid);
  VeltraTandem_Trace(Format("tandem.QueryNodeComponent %s -> %d",
                            zoom ? IDC_ZoomSettings::kId.name : unknown ? IDC_Unknown::kId.name : "(other)", answer)
                         .c_str());
  return answer;
}

// Each successful call makes a new object, even for the same iterator. Its reference is not
// released here but goes to the caller with the pointer.
extern "C" IDC_Unknown* Veltra_QueryNodeHandle_tii(Veltra_Iterator iterator, int reserved, int reserved2) {
  IDC_Unknown* component = nullptr;
  if (iterator != nullptr && reserved == 0 && reserved2 == 0 &&
      VeltraTandem_TakeFailure("tandem.QueryNodeHandle") == 0)
    if (T_SettingsObject* object = T_SettingsObject::MakeObject()) component = object->Unknown();
  VeltraTandem_Trace(Format("tandem.QueryNodeHandle %d %d -> %s", reserved, reserved2,
                            component != nullptr ? "object" : "null")
                         .c_str());
  return component;
}

extern "C" void VeltraTandem_SetViewSettings(double zoom_x, double zoom_y, int32_t frame_width, int32_t frame_height,
                                             int32_t inner_width, int32_t inner_height) {
  // Replaces all six values without a range check: after (2.0, 2.0, 800, 600, 780, 580),
  // ReadFrameSize gives 800 and 600.
  g_values = {zoom_x, zoom_y, frame_width, frame_height, inner_width, inner_height};
}

extern "C" int VeltraTandem_LiveSettingsObjects(void) { return static_cast<int>(g_live); }
