// The sequences every host plug-in drives through the support library: the
// image arithmetic of the render definition, one render pass, the modal part
// of an edit session and the two-pass read of the project bytes.
#ifndef QLLIB_QL_COMMON_H
#define QLLIB_QL_COMMON_H

#include <windows.h>

#include <cstdint>
#include <memory>

#include "qllib/ql_lib.h"

// Describes a bottom-up image: the pointer moves to the last row in memory
// (stride x (height - 1) further) and the stride is negated.
void QlDescribeBottomUp(QlImageDesc* desc);
// Describes one field of an interlaced image: twice the stride (also the
// plane's), half the height (integer division).
void QlDescribeOneField(QlImageDesc* desc);

// The steps of one render pass that a host fills in. Each describes its image
// or timing and calls the library itself; its answer does not stop the pass
// (a host that must stop on a refusal checks the answers itself).
class IDC_QlRenderSteps {
 public:
  virtual void SetInput(int32_t index) = 0;
  virtual void SetOutput() = 0;
  // Sets key 4 to the effect kind before Ql_SetRenderInfo_ha.
  virtual void SetInfo() = 0;

 protected:
  ~IDC_QlRenderSteps() = default;
};

// One pass of the common render definition on the instance:
// Ql_BeginRenderDef_h, input 0, input 1 (when `secondInput`), the output, the
// render information, Ql_Render_h. Answers Ql_Render_h's answer: nonzero is a
// rendered frame, 0 a failure (also for a null instance, which never reaches
// the library).
int32_t QlRunRenderDefinition(const T_QlLib& lib, QlInstanceHandle instance, IDC_QlRenderSteps& steps,
                              bool secondInput);

// The modal part of an edit session: disables the parent window, runs
// Ql_DoEdit_ga until the user closes the dialog, enables the parent again,
// brings it to the foreground when asked, and makes it the active window.
void QlRunModalEdit(const T_QlLib& lib, QlGuiHandle gui, const QlEditInfo& info, bool foreground);

// The project bytes read in two passes: first the size, then the bytes.
struct QlProjectBytes {
  enum Outcome {
    kRead,         // `bytes` holds `size` bytes
    kNothing,      // the library answered a size of 0 or less: nothing to store
    kOutOfMemory,  // no buffer of `size` bytes could be had
    kFailed,       // the second call answered a negative value
  };
  Outcome outcome = kNothing;
  int32_t size = 0;
  std::unique_ptr<uint8_t[]> bytes;
};

// Part 1 of the session (Ql_Read_giisi).
QlProjectBytes QlReadSessionProject(const T_QlLib& lib, QlGuiHandle gui);
// The instance's stored project (Ql_ReadPrjStore_hiisi).
QlProjectBytes QlReadInstanceProject(const T_QlLib& lib, QlInstanceHandle instance);

#endif  // QLLIB_QL_COMMON_H
