/*
 * Builds the tables that describe the module to the host: a module record that points to two DSP
 * records, which share one parameter table and point back to the module record. MakeDsp fills the
 * DSP records from the few values in which they differ. ModuleInfo hands out the module record,
 * the one table here that is changed after loading.
 */
#include "descriptors.h"

#include "handlers.h"
#include "param_bin.h"

namespace cyberlink_ns {
namespace {

using cyberlink::DspInfo;
using cyberlink::DspModuleInfo;
using cyberlink::ParamInfo;

const char kModuleName[] = "Korval Mirelanta";
const char kAuthor[] = "Korval Mirelanta team";
const char kCompany[] = "Korval";
const char kFxName[] = "FX_Name";
const char kFxDesc[] = "FX_Desc";

const float kZero = 0.0f;
const float kOne = 1.0f;
const float kHalf = 0.5f;
// The table below stores the address of this pointer, not of the bin, so InitializeBin goes
// through two levels to reach the bin.
const cyberlink::ParamBin* const kDefaultBinPointer = DefaultBin();

extern DspModuleInfo g_module;

// The order matters: the size in the first entry is the offset of P2's value, and the bin code
// indexes P2 as entry 1.
const ParamInfo g_params[2] = {
    {"P1", kFxName, kFxDesc, {&kZero, &kOne, &kHalf, &kZero, &kZero, &kOne}, 0, 0, 5, 2, 4, 1, {0, 0, 0}, 0, -1},
    {"P2", kFxName, kFxDesc,
     {&kDefaultBinPointer, &kDefaultBinPointer, &kDefaultBinPointer, &kDefaultBinPointer, &kDefaultBinPointer,
      &kDefaultBinPointer},
     0, 0, 19, 0, 8, 0, {0, 0, 0}, 1, -1},
};

// The words of a DSP descriptor from offset 40 on: the kind's number, its
// host class and the constants the host expects.
DspInfo MakeDsp(const char* id, const char* nameId, const char* descriptionId, int32_t kind, int32_t hostClass,
                int32_t inputs, const cyberlink::DspHandlers& handlers, const char* subclass) {
  DspInfo info = {};
  info.id = id;
  info.nameId = nameId;
  info.descriptionId = descriptionId;
  info.author = kAuthor;
  info.company = kCompany;
  // The filter's words begin 10, 1102, 2, 1, 1 and the transition's 20, 1101, 2, 1, 2.
  const int32_t words[13] = {kind, hostClass, 2, 1, inputs, 0, 0, 1, 0, 1, 1, 0, 0};
  for (int i = 0; i < 13; ++i) info.words[i] = words[i];
  for (int32_t& two : info.twos) two = 2;
  info.params = g_params;
  info.module = &g_module;
  info.instanceDataSize = cyberlink::kInstanceDataSize;
  info.handlers = handlers;
  info.subclass = subclass;
  return info;
}

const DspInfo g_dsps[2] = {
    MakeDsp("DSP_VI_Korval_Mirelanta_Filter", "IDS_DSP_Vi_Mirelanta_Filter", "IDS_DSP_Vi_Mirelanta_Filter_Desc", 10,
            1102, 1, kFilterHandlers, "DSP_SUBCLASS_V_VI_KORVAL"),
    MakeDsp("DSP_TR_Korval_Mirelanta_Filter", "IDS_DSP_Tr_Mirelanta_Filter", "IDS_DSP_Tr_Mirelanta_Filter_Desc", 20,
            1101, 2, kTransitionHandlers, "DSP_SUBCLASS_V_TR_KORVAL"),
};

// Not const, because the exports write the module handle and the resource module into it.
DspModuleInfo g_module = {11, kModuleName, kModuleName, kAuthor, kCompany, nullptr, nullptr, 2, g_dsps, 0};

}  // namespace

DspModuleInfo* ModuleInfo() { return &g_module; }

}  // namespace cyberlink_ns
