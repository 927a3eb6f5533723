#include "timeline_wiring.h"

#include <cstdint>

#include "veltra/veltra.h"

namespace project_ns {
namespace {

using interface_kcom_ns::IDC_NamedGUID;
using interface_kcom_ns::IDC_Unknown;

// One reference, given back when the holder goes.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  explicit ComRef(T* object) : object_(object) {}
  ~ComRef() {
    if (object_ != nullptr) object_->Release();
  }
  ComRef(ComRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef& operator=(ComRef&&) = delete;

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// An object that `from` offers under `id`: only an answer of 0 with an
// object counts (and only then is there a reference to give back).
template <class T>
ComRef<T> Query(IDC_Unknown* from, const IDC_NamedGUID& id) {
  if (from == nullptr) return ComRef<T>();
  IDC_Unknown* out = nullptr;
  if (from->QueryInterface(&id.guid, &out) != 0 || out == nullptr) return ComRef<T>();
  return ComRef<T>(static_cast<T*>(out));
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
  ComRef<IDC_Unknown> manager = Query<IDC_Unknown>(timeline, kcom_ns::GUID_TimelineObjectManager);
  if (!manager) return false;
  ComRef<IDC_Unknown> param_source = Query<IDC_Unknown>(manager.Get(), kcom_ns::GUID_TimelineParam);
  if (!param_source) return false;
  ComRef<IDC_TimelineParams> params =
      Query<IDC_TimelineParams>(param_source.Get(), main_ns::kcom_ns::T_TimelineParam);
  if (!params) return false;
  params->SetParameter(kParamSubObject, kParamSubObjectKind, &kcom_ns::GUID_TimelineSubVumostaV1,
                       sizeof(IDC_NamedGUID), 0);

  ComRef<IDC_Query> query = Query<IDC_Query>(manager.Get(), main_ns::kcom_ns::T_Query);
  IDC_Unknown* made = nullptr;
  if (query) query->Create(&kcom_ns::GUID_TimelineCreateObject, &made, params.Get());
  ComRef<IDC_Unknown> created(made);
  if (!created) return false;

  ComRef<IDC_VumData> vum_data = Query<IDC_VumData>(created.Get(), main_ns::kcom_ns::T_VumData);
  if (vum_data) {
    const int32_t base_type = BaseType();
    vum_data->SetParameter(kParamBaseType, &base_type, sizeof(base_type), 0);
  }
  return true;
}

}  // namespace project_ns
