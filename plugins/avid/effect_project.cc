/*
 * Carries the project between the host's parameters and a library instance. A load compares the
 * stored "DataID" and "ID" with the caller's cache and fetches the bytes only when one of them
 * differs. A save writes the instance's bytes back, and BumpDataID then changes the number so that
 * other objects' caches stop matching. The cache belongs to the calling object; nothing is kept
 * here between calls.
 */
#include "effect_project.h"

#include <memory>
#include <new>

#include "avx_object.h"
#include "avid/identifiers.h"
#include "qllib/ql_common.h"

namespace avid_ns {
namespace {

constexpr char kNoLibraryText[] =
    "Cannot load Mirelanta support-library.\nPlease install the new Mirelanta ServicePack.\nFrom: "
    "https://www.korval.de/mirelanta/servicepack";
constexpr char kNoLibraryTitle[] = "Mirelanta 4.0 Plug-in";

// A parameter call that fails answers false; one that raises ends the render
// or the edit (a project read in part must not pass for the stored one).
bool OpenParameter(avx2::IEffectContext* context, const GUID& id, T_ComRef<avx2::IParameter>* parameter) {
  // Success needs both the code and an object: kAvxOk with a null parameter counts as failure, so
  // callers may use the parameter without a test.
  return CallOutside([&] { return context->Parameter(id, avx2::kIID_Parameter, parameter->out()); }) ==
             avx2::kAvxOk &&
         *parameter;
}

bool ReadFixed(avx2::IEffectContext* context, const GUID& id, const GUID& type, void* buffer, int32_t length) {
  T_ComRef<avx2::IParameter> parameter;
  return OpenParameter(context, id, &parameter) &&
         CallOutside([&] { return parameter->Read(type, buffer, length); }) == avx2::kAvxOk;
}

bool WriteFixed(avx2::IEffectContext* context, const GUID& id, const GUID& type, const void* buffer,
                int32_t length) {
  T_ComRef<avx2::IParameter> parameter;
  return OpenParameter(context, id, &parameter) &&
         CallOutside([&] { return parameter->Write(type, buffer, length); }) == avx2::kAvxOk;
}

int32_t ReadDataId(avx2::IEffectContext* context) {
  int32_t dataId = 0;
  // Set to 0 again because a failed read may already have written into the variable.
  if (!ReadFixed(context, kParamDataId, avx2::kTypeParamInt32, &dataId, sizeof(dataId))) dataId = 0;
  return dataId;
}

}  // namespace

bool EnsureSupportLibrary(uint8_t* bound) {
  // The byte keeps an object at one use of the library, however often it asks.
  if (*bound) return true;
  if (QlLib().Open(bound, QlHost_Avid, T_QlLib::OpenStyle::kAlwaysLoad)) return true;
  MessageBoxA(nullptr, kNoLibraryText, kNoLibraryTitle, MB_SYSTEMMODAL | MB_ICONERROR);
  return false;
}

LoadOutcome LoadEffectParameters(QlInstanceHandle instance, avx2::IEffectContext* context, T_ProjectCache* cache) {
  if (!instance) return LoadOutcome::kFailed;
  const int32_t dataId = ReadDataId(context);
  GUID id = {};
  if (!ReadFixed(context, kParamId, avx2::kTypeParamGuid, &id, sizeof(id))) id = GUID{};
  // Both have to match. With 3 in the cache and 4 in the host the project is loaded, even under
  // the same "ID".
  if (dataId == cache->dataId && IsEqualGUID(id, cache->id)) return LoadOutcome::kUnchanged;

  int32_t size = 0;
  std::unique_ptr<uint8_t[]> bytes;
  T_ComRef<avx2::IParameter> data;
  if (OpenParameter(context, kParamData, &data) && CallOutside([&] { return data->Size(&size); }) == avx2::kAvxOk &&
      size > 0) {
    // Without memory, or when the read fails, the size drops to 0, so a partly filled buffer is
    // never passed on as a project.
    bytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (!bytes || CallOutside([&] { return data->Read(avx2::kTypeParamBytes, bytes.get(), size); }) != avx2::kAvxOk)
      size = 0;
  } else {
    size = 0;
  }
  // Fewer than 4 bytes is no project: the library's default takes its place.
  const int32_t obtained =
      size >= 4 ? QlLib().Call(&QlEntryTable::Ql_ObtainPrj_hai, instance, static_cast<const void*>(bytes.get()), size)
                : QlLib().Call(&QlEntryTable::Ql_ObtainPrj_hi, instance, int32_t{0});
  // A refused project leaves the cache alone, so ids that differed still differ and the next call
  // tries again.
  if (obtained == 0) return LoadOutcome::kFailed;
  cache->dataId = dataId;
  cache->id = id;
  return LoadOutcome::kLoaded;
}

bool SaveEffectParameters(QlInstanceHandle instance, avx2::IEffectContext* context, T_ProjectCache* cache) {
  // The entry may be absent from the loaded library, so it is tested before the project is read.
  if (!QlLib().entries().Ql_ReadPrjStore_hiisi) return false;
  const QlProjectBytes project = QlReadInstanceProject(QlLib(), instance);
  if (project.outcome == QlProjectBytes::kOutOfMemory || project.outcome == QlProjectBytes::kFailed) return false;
  if (project.outcome == QlProjectBytes::kRead &&
      !WriteFixed(context, kParamData, avx2::kTypeParamBytes, project.bytes.get(), project.size))
    return false;
  // A first field of 0 stands for no "ID" yet. An effect that has one keeps it, since the load put
  // it into the cache.
  if (cache->id.Data1 == 0) {
    GUID id = {};
    if (CoCreateGuid(&id) == S_OK) {
      cache->id = id;
      WriteFixed(context, kParamId, avx2::kTypeParamGuid, &id, sizeof(id));
    }
  }
  return true;
}

void BumpDataID(avx2::IEffectContext* context) {
  // A missing "DataID" reads as 0 and is stored as 1; 7 becomes 8. No cache is updated here, the
  // caller's own included.
  const int32_t dataId = ReadDataId(context) + 1;
  WriteFixed(context, kParamDataId, avx2::kTypeParamInt32, &dataId, sizeof(dataId));
}

}  // namespace avid_ns
