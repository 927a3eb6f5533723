#include "timeline_wiring.h"

#include <cstdint>

#include "base/comref.h"
#include "base/outside_call.h"
#include "veltra/veltra.h"

namespace project_ns {
namespace {

using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;

using seh_ns::CallOutside;

// An object that `from` offers under `id`: only an answer of 0 with an
// object counts (and only then is there a reference to give back). Every
// call into the timeline's objects goes through the border's guard: one
// that raised throws in our code, and the references held so far are given
// back on the way out.
template <class T>
T_ComRef<T> Query(IDC_Unknown* from, const IDC_NamedGUID& id) {
  if (from == nullptr) return T_ComRef<T>();
  IDC_Unknown* out = nullptr;
  if (CallOutside([&] { return from->QueryInterface(&id.guid, &out); }) != 0 || out == nullptr)
    return T_ComRef<T>();
  return T_ComRef<T>(static_cast<T*>(out));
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
  const auto capability = reinterpret_cast<Capability>(table[kApplicationWordCapability]);
  const int32_t answer = CallOutside([&] { return capability(application, 4, 0); });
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
  CallOutside([&] {
    return params->SetParameter(kParamSubObject, kParamSubObjectKind, &kcom_ns::GUID_TimelineSubVumostaV1,
                                sizeof(IDC_NamedGUID), 0);
  });

  T_ComRef<IDC_Query> query = Query<IDC_Query>(manager.get(), main_ns::kcom_ns::T_Query);
  IDC_Unknown* made = nullptr;
  if (query) CallOutside([&] { return query->Create(&kcom_ns::GUID_TimelineCreateObject, &made, params.get()); });
  T_ComRef<IDC_Unknown> created(made);
  if (!created) return false;

  T_ComRef<IDC_VumData> vum_data = Query<IDC_VumData>(created.get(), main_ns::kcom_ns::T_VumData);
  if (vum_data) {
    const int32_t base_type = BaseType();
    CallOutside([&] { return vum_data->SetParameter(kParamBaseType, &base_type, sizeof(base_type), 0); });
  }
  return true;
}

}  // namespace project_ns
