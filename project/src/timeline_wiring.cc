#include "timeline_wiring.h"

#include <cstdint>

#include "base/comref.h"
#include "veltra/veltra.h"

namespace kcom_ns {
const IDC_NamedGUID GUID_TimelineObjectManager = {
    {0x62DD92FE, 0x0EA4, 0x428E, {0x90, 0x0C, 0x0A, 0x82, 0xC2, 0x99, 0xB8, 0x7C}},
    "kcom_ns::GUID_TimelineObjectManager"};
const IDC_NamedGUID GUID_TimelineParam = {
    {0x1A2C8FC9, 0xA5AD, 0x4BE3, {0xBE, 0x12, 0xC7, 0x1B, 0x2C, 0x16, 0x99, 0x6D}},
    "kcom_ns::GUID_TimelineParam"};
const IDC_NamedGUID GUID_TimelineSubVumostaV1 = {
    {0x2930D0F7, 0xA6E2, 0x48B7, {0xA9, 0x99, 0x1D, 0x19, 0x14, 0x93, 0x28, 0xB9}},
    "kcom_ns::GUID_TimelineSubVumostaV1"};
const IDC_NamedGUID GUID_TimelineCreateObject = {
    {0xAF393472, 0xBA66, 0x4977, {0x92, 0xF0, 0x85, 0xAB, 0x4A, 0x7D, 0x9E, 0x1D}},
    "kcom_ns::GUID_TimelineCreateObject"};
}  // namespace kcom_ns

namespace main_ns::kcom_ns {
const IDC_NamedGUID T_TimelineParam = {
    {0x745A91E7, 0x7234, 0x4F07, {0xB9, 0x0A, 0xDB, 0x2B, 0x2C, 0x8E, 0x82, 0x15}},
    "main_ns::kcom_ns::T_TimelineParam"};
const IDC_NamedGUID T_Query = {{0xF6DF64FB, 0x90D8, 0x49FE, {0x9F, 0x32, 0x10, 0xAE, 0x29, 0xDC, 0x57, 0x38}},
                               "main_ns::kcom_ns::T_Query"};
const IDC_NamedGUID T_VumData = {
    {0xA3D70C34, 0xB180, 0x480C, {0x81, 0x39, 0x9A, 0xBE, 0x2F, 0xA8, 0x63, 0xDF}},
    "main_ns::kcom_ns::T_VumData"};
}  // namespace main_ns::kcom_ns

namespace project_ns {
namespace {

using interface_kcom_ns::IDC_Unknown;

// An object that `from` offers under `id`: only an answer of 0 with an
// object counts (and only then is there a reference to give back).
template <class T>
T_ComRef<T> Query(IDC_Unknown* from, const IDC_NamedGUID& id) {
  if (from == nullptr) return T_ComRef<T>();
  void* out = nullptr;
  if (from->QueryInterface(&id.guid, &out) != 0 || out == nullptr) return T_ComRef<T>();
  return T_ComRef<T>(static_cast<T*>(static_cast<IDC_Unknown*>(out)));
}

constexpr int32_t kParamSubObject = 26;
constexpr int32_t kParamSubObjectKind = 6;
constexpr int32_t kParamBaseType = 21;
constexpr int32_t kBaseTypeSelected = 6;
constexpr int32_t kBaseTypeDefault = 8;
constexpr int kApplicationWordCapability = 52;

// The base type for the created object: asked of the application object
// whose address the data tree keeps at the root's "base_type".
int32_t BaseType() {
  int64_t address = 0;
  if (Veltra_Read64Bit_tpsq(nullptr, nullptr, "base_type", &address) != 1 || address == 0)
    return kBaseTypeDefault;
  void* application = reinterpret_cast<void*>(static_cast<intptr_t>(address));
  void* const* table = *static_cast<void* const* const*>(application);
  using Capability = int32_t (*)(void* self, int32_t what, int32_t argument);
  const int32_t answer = reinterpret_cast<Capability>(table[kApplicationWordCapability])(application, 4, 0);
  return answer == 1 ? kBaseTypeSelected : kBaseTypeDefault;
}

}  // namespace

bool WireTimeline(IDC_Unknown* timeline) {
  using namespace interface_kcom_ns;
  T_ComRef<IDC_Unknown> manager = Query<IDC_Unknown>(timeline, kcom_ns::GUID_TimelineObjectManager);
  if (!manager) return false;
  T_ComRef<IDC_Unknown> param_source = Query<IDC_Unknown>(manager.get(), kcom_ns::GUID_TimelineParam);
  if (!param_source) return false;
  T_ComRef<IDC_TimelineParams> params =
      Query<IDC_TimelineParams>(param_source.get(), main_ns::kcom_ns::T_TimelineParam);
  if (!params) return false;
  params->SetParameter(kParamSubObject, kParamSubObjectKind, &kcom_ns::GUID_TimelineSubVumostaV1,
                       sizeof(IDC_NamedGUID), 0);

  T_ComRef<IDC_Query> query = Query<IDC_Query>(manager.get(), main_ns::kcom_ns::T_Query);
  IDC_Unknown* made = nullptr;
  if (query) query->Create(&kcom_ns::GUID_TimelineCreateObject, &made, params.get());
  T_ComRef<IDC_Unknown> created(made);
  if (!created) return false;

  T_ComRef<IDC_VumData> vum_data = Query<IDC_VumData>(created.get(), main_ns::kcom_ns::T_VumData);
  if (vum_data) {
    const int32_t base_type = BaseType();
    vum_data->SetParameter(kParamBaseType, &base_type, sizeof(base_type), 0);
  }
  return true;
}

}  // namespace project_ns
