/*
 * Turns a plug-in's plain records into ordered calls on the bound support library and reads the
 * answers back as outcomes. An entry the library does not have answers 0 through T_QlLib::Call, so
 * it looks like a refused step, a failed render or an empty project. Nothing is kept here between
 * calls: the project information cache belongs to the caller. No lock is taken either, so the
 * caller serialises the calls.
 */
#include "qllib/ql_common.h"

#include <cstdint>
#include <new>

namespace {

// Pointer arithmetic on the host's address without assuming it is valid: the
// library reads only what the description covers.
uint8_t* Advance(uint8_t* pointer, int64_t bytes) {
  // A negative count wraps in the unsigned sum and so moves the pointer back, as a negative stride
  // needs.
  return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(pointer) + static_cast<uintptr_t>(bytes));
}

template <class Reader>
QlProjectBytes ReadTwoPasses(Reader read) {
  QlProjectBytes result;
  result.size = read(nullptr, 0);
  if (result.size <= 0) {
    result.size = 0;
    result.outcome = QlProjectBytes::kNothing;
    return result;
  }
  result.bytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(result.size)]);
  if (!result.bytes) {
    result.outcome = QlProjectBytes::kOutOfMemory;
    return result;
  }
  // Only a negative answer is a failure; `size` keeps the first answer even then, so callers go by
  // `outcome`.
  if (read(result.bytes.get(), result.size) < 0) {
    result.bytes.reset();
    result.outcome = QlProjectBytes::kFailed;
    return result;
  }
  result.outcome = QlProjectBytes::kRead;
  return result;
}

}  // namespace

void QlDescribeBottomUp(QlImageDesc* desc) {
  // Uses the stride before it is negated, and multiplies in 64 bits so that a large image does not
  // overflow 32.
  desc->pixels = Advance(desc->pixels, static_cast<int64_t>(desc->stride) * (desc->height - 1));
  desc->stride = -desc->stride;
}

void QlDescribeOneField(QlImageDesc* desc) {
  // For one field of a bottom-up image the order of the two calls picks the field: with 4 rows,
  // this one first gives rows 2 and 0, the other first gives rows 3 and 1.
  desc->stride *= 2;
  desc->planeStride *= 2;
  desc->height /= 2;
}

void QlRefreshProjectInfo(const T_QlLib& lib, QlInstanceHandle instance, QlPrjInfo* cache, int32_t mask) {
  if (cache->mask != 0 || !instance) return;
  // A nonzero mask also marks the cache as filled, which is why a refusal must put it back to 0.
  cache->mask = mask;
  if (!lib.Call(&QlEntryTable::Ql_GetPrjInfo_ha, instance, cache)) cache->mask = 0;
}

int32_t QlRunRenderPass(const T_QlLib& lib, QlInstanceHandle instance, const QlRenderPass& pass) {
  if (!instance) return 0;
  if (pass.beginDefinition) lib.Call(&QlEntryTable::Ql_BeginRenderDef_h, instance);
  // Each step's answer; a refusal ends the pass only where the host asks so.
  QlRenderAnswers answers;
  bool refused = false;
  auto step = [&](int32_t answer, int32_t* noted) {
    *noted = answer;
    if (answer == 0 && pass.stopOnRefusal) refused = true;
  };
  auto describeOutput = [&] {
    if (pass.output && !refused)
      step(lib.Call(&QlEntryTable::Ql_SetRenderOutput_ha, instance, pass.output), &answers.output);
  };
  auto describeInfo = [&] {
    if (!pass.info || refused) return;
    // A copy, because the caller's record is const and its time may be replaced below.
    QlRenderInfo info = *pass.info;
    if (pass.projectInfo) {
      QlRefreshProjectInfo(lib, instance, pass.projectInfo, pass.projectInfoMask);
      info.time = -pass.projectInfo->duration;
    }
    if (pass.sendEffectKind) lib.SetEffectKind(pass.effectKind);
    step(lib.Call(&QlEntryTable::Ql_SetRenderInfo_ha, instance, static_cast<const QlRenderInfo*>(&info)),
         &answers.info);
  };
  if (pass.infoFirst) describeInfo();
  if (pass.outputFirst) describeOutput();
  for (int i = 0; i < 2; ++i)
    if (pass.inputs[i] && !refused)
      step(lib.Call(&QlEntryTable::Ql_SetRenderInput_ha, instance, pass.inputs[i]), &answers.inputs[i]);
  if (!pass.outputFirst) describeOutput();
  if (!pass.infoFirst) describeInfo();
  // Handed out before the stop is acted on, so the plug-in can see which call refused.
  if (pass.answers) *pass.answers = answers;
  if (refused) return 0;
  if (pass.renderWithArgument) return lib.Call(&QlEntryTable::Ql_Render_hi, instance, int32_t{0});
  return lib.Call(&QlEntryTable::Ql_Render_h, instance);
}

void QlRunModalEdit(const T_QlLib& lib, QlGuiHandle gui, const QlEditInfo& info, bool foreground) {
  EnableWindow(info.parent, FALSE);
  lib.Call(&QlEntryTable::Ql_DoEdit_ga, gui, &info);
  // Comes before the activation: a disabled window cannot be activated.
  EnableWindow(info.parent, TRUE);
  if (foreground) SetForegroundWindow(info.parent);
  SetActiveWindow(info.parent);
}

QlProjectBytes QlReadSessionProject(const T_QlLib& lib, QlGuiHandle gui) { return QlReadSessionPart(lib, gui, 1); }

QlProjectBytes QlReadSessionPart(const T_QlLib& lib, QlGuiHandle gui, int32_t part) {
  return ReadTwoPasses([&](void* buffer, int32_t size) {
    return lib.Call(&QlEntryTable::Ql_Read_giisi, gui, part, int32_t{0}, buffer, size);
  });
}

QlProjectBytes QlReadInstanceProject(const T_QlLib& lib, QlInstanceHandle instance) {
  return ReadTwoPasses([&](void* buffer, int32_t size) {
    return lib.Call(&QlEntryTable::Ql_ReadPrjStore_hiisi, instance, int32_t{1}, int32_t{0}, buffer, size);
  });
}
