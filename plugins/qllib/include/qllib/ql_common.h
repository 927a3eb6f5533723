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

// What the library answered to each describing call of a pass (0 where it
// refused or the call was left out).
struct QlRenderAnswers {
  int32_t info = 0;
  int32_t inputs[2] = {};
  int32_t output = 0;
};

// One render pass as a plug-in hands it down: the records of its images and
// its timing, described before the pass starts. A null record is a step the
// plug-in could not describe: that call is left out and the pass goes on (a
// host that must stop on a refusal checks the answers itself).
struct QlRenderPass {
  const QlImageDesc* inputs[2] = {};  // input 0 and input 1; a filter may give its one source twice
  const QlImageDesc* output = nullptr;
  // The timing; `time` is filled in by the pass when `projectInfo` is given.
  const QlRenderInfo* info = nullptr;
  // Setting key 4, sent right before the timing unless the plug-in sent it
  // itself before loading its project.
  QlEffectKind effectKind = QlEffect_Filter;
  bool sendEffectKind = true;
  // Some hosts' plug-ins describe the output before the inputs.
  bool outputFirst = false;
  // False: the pass opens no render definition (a host output without
  // pixels); the timing and the render are still sent.
  bool beginDefinition = true;
  // Where the timing gives the position as a fraction of the effect: the
  // plug-in's cache of the project information. When its mask is 0 the pass
  // asks it with `projectInfoMask` before the timing, and the timing's time
  // becomes minus the project duration.
  QlPrjInfo* projectInfo = nullptr;
  int32_t projectInfoMask = 0;
  // A host that fails the pass on a refused input, output or timing: the
  // pass stops at the first call that answers 0.
  bool stopOnRefusal = false;
  // Renders with Ql_Render_hi (instance, 0) instead of Ql_Render_h.
  bool renderWithArgument = false;
  // The OFX adapter describes the timing before the images.
  bool infoFirst = false;
  // Where the pass notes the describing calls' answers, for plug-ins that
  // report each refusal; may be null.
  QlRenderAnswers* answers = nullptr;
};

// Asks the project information into the cache when its mask is 0: the mask is
// set to `mask` for the call and back to 0 when the call answers 0. Nothing
// without an instance.
void QlRefreshProjectInfo(const T_QlLib& lib, QlInstanceHandle instance, QlPrjInfo* cache, int32_t mask);

// One pass of the common render definition on the instance:
// Ql_BeginRenderDef_h, input 0, input 1, the output (or the output first),
// the project information (when asked for and not cached), setting key 4 and
// the timing (or these before the images), Ql_Render_h (or Ql_Render_hi).
// Answers the render's answer: nonzero is a rendered frame, 0 a failure
// (also for a null instance, when nothing reaches the library, and for a
// refusal that stops the pass).
int32_t QlRunRenderPass(const T_QlLib& lib, QlInstanceHandle instance, const QlRenderPass& pass);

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
// Another part of the session, read the same way.
QlProjectBytes QlReadSessionPart(const T_QlLib& lib, QlGuiHandle gui, int32_t part);
// The instance's stored project (Ql_ReadPrjStore_hiisi).
QlProjectBytes QlReadInstanceProject(const T_QlLib& lib, QlInstanceHandle instance);

#endif  // QLLIB_QL_COMMON_H
