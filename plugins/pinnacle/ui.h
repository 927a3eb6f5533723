// T_UI: one run of the effect's modal edit dialog from the host's custom
// dialog call.
#ifndef PINNACLE_UI_H
#define PINNACLE_UI_H

#include "plugin_state.h"
#include "ql_effect.h"
#include "rtfx/rtfx.h"
#include "video_source.h"

namespace pinnacle_ns {

class T_UI {
 public:
  // Holds each host object with a reference until the dialog object goes,
  // after its image source.
  T_UI(T_Ql& ql, RTFxV2::IRTFxParamSetOut* outParam, RTFxV2::IRTFxInputList* inInputs,
       RTFxV2::IRTFxSettings* inSettings, RTFxV2::IRTFxHost* inHost);
  T_UI(const T_UI&) = delete;
  T_UI& operator=(const T_UI&) = delete;

  // Runs the dialog on the host's window. S_OK when the user changed the
  // project (now stored in the host's parameters), E_FAIL when nothing
  // changed or no dialog could be made. The lock is held around the
  // preparation, the save and the clean-up, never during the dialog.
  HRESULT DoModal();

 private:
  // Takes a level of the lock of its own (the lock is recursive).
  void SetUpImageSource(const RTFxV2::Sequence& sequence);

  // The four host objects of the call, each with a reference.
  struct HostObjects {
    HostObjects(RTFxV2::IRTFxParamSetOut* outParam, RTFxV2::IRTFxInputList* inInputs,
                RTFxV2::IRTFxSettings* inSettings, RTFxV2::IRTFxHost* inHost);
    T_ComRef<RTFxV2::IRTFxParamSetOut> outParam;
    T_ComRef<RTFxV2::IRTFxInputList> inInputs;
    T_ComRef<RTFxV2::IRTFxSettings> inSettings;
    T_ComRef<RTFxV2::IRTFxHost> inHost;
  };

  T_Ql& ql_;
  HostObjects host_;
  // Declared after the host objects, so that it goes first: it still talks
  // to the session.
  T_QlVideoSource source_;
};

}  // namespace pinnacle_ns

#endif  // PINNACLE_UI_H
