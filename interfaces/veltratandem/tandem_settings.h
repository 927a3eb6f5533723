// Our declarations of the companion's component query for data-tree nodes:
// the component bound to a node, asked for one of its interfaces. The canvas
// view asks it for the settings object of its settings node and reads the
// preview geometry through the zoom interface below.
#ifndef VELTRATANDEM_TANDEM_SETTINGS_H_
#define VELTRATANDEM_TANDEM_SETTINGS_H_

#include <cstdint>

#include "kcom/kcom.h"
#include "veltra/veltra.h"

// The component bound to the node at `iterator`, queried for `id`, in *out
// (count raised; the caller releases it), or null there; 0 or -1. `reserved`
// is 0.
extern "C" int Veltra_QueryNodeComponent_tiaa(Veltra_Iterator iterator, int reserved,
                                               const interface_kcom_ns::IDC_GUID* id,
                                               interface_kcom_ns::IDC_Unknown** out);

// The handle query: the component bound to the node at `iterator` (count 1
// for the caller), or null. Both further arguments are 0.
extern "C" interface_kcom_ns::IDC_Unknown* Veltra_QueryNodeHandle_tii(Veltra_Iterator iterator, int reserved,
                                                                        int reserved2);

namespace canvas_settings_ns {

// What a canvas's settings object tells about its preview: the zoom pair,
// the video frame's size and the size of the inner (safe-area) rectangle.
class IDC_ZoomSettings : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr interface_kcom_ns::IDC_NamedGUID kId = {
      {0x3B7A52E1, 0x96C4, 0x4F0D, {0x8E, 0x21, 0x5A, 0x07, 0xC3, 0x9D, 0x14, 0x6B}},
      "canvas_settings_ns::IDC_ZoomSettings"};
  virtual void ReadZoom(double* x, double* y) = 0;
  virtual void ReadFrameSize(int32_t* width, int32_t* height) = 0;
  virtual void ReadInnerSize(int32_t* width, int32_t* height) = 0;
};

}  // namespace canvas_settings_ns

#endif  // VELTRATANDEM_TANDEM_SETTINGS_H_
