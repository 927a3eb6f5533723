// A host that hands over null, wild and faulting objects to every export and
// operation: each answers its failure code and the process lives on, with the
// lock free for the next render. Each test runs in a process of its own: the
// crash reporter answers only so many faults in one process.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/edius/edius_test_env.h"
#include "plugins/testing/host_process.h"
#include "plugins/testing/hostile_objects.h"

namespace edius_test {
namespace {

using plugins_testing::FaultingObject;
using plugins_testing::Wild;

using HostileCase = plugins_testing::HostileCase<HRESULT>;

class HostileHostTest : public PluginTest {
 protected:
  // Every case answers as the table says; then a new effect renders.
  void Expect(const std::vector<HostileCase>& cases) {
    plugins_testing::ExpectAnswers(cases);
    auto effect = MakeEffect(true);
    auto a = Image(0x10), b = Image(0x20), output = Image(0);
    EXPECT_EQ((std::vector<HRESULT>{S_OK, S_OK}), effect->RenderFrame(a.get(), b.get(), output.get(), 50, 10, 1));
  }

  FaultingObject faulting_;
  void* out_ = nullptr;
};

TEST_F(HostileHostTest, StartupPrototypesAndTheirQuestions) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  const auto startup =
      reinterpret_cast<edius::StartupFn>(reinterpret_cast<void*>(GetProcAddress(Host().module(), "Startup")));
  edius::ICtsPlugInInfo* prototype = Host().prototype(false);
  ASSERT_NE(nullptr, prototype);
  auto effect = MakeEffect(false);
  const GUID& wildId = *Wild<GUID>();
  Expect({
      {"startup: no host", [&] { return HRESULT{startup(nullptr)}; }, 0},
      {"startup: a wild host", [&] { return HRESULT{startup(Wild<edius::IHostServices>())}; }, 0},
      {"startup: a faulting host",
       [&] { return HRESULT{startup(faulting_.as<edius::IHostServices>())}; }, 0},
      {"prototype: a wild out pointer", [&] { return prototype->QueryInterface(IID_IUnknown, Wild<void*>()); },
       E_UNEXPECTED},
      {"prototype: a wild interface identifier", [&] { return prototype->QueryInterface(wildId, &out_); },
       E_UNEXPECTED},
      {"create: wild settings", [&] { return prototype->CreateInstance(Wild<edius::IHostMemory>(), 42, &out_); },
       E_UNEXPECTED},
      {"create: faulting settings",
       [&] { return prototype->CreateInstance(faulting_.as<edius::IHostMemory>(), 42, &out_); }, E_UNEXPECTED},
      {"create: a wild out pointer", [&] { return prototype->CreateInstance(nullptr, 42, Wild<void*>()); },
       E_UNEXPECTED},
      {"icon: a wild out pointer", [&] { return prototype->GetIcon(Wild<edius::IHostImage*>()); }, E_UNEXPECTED},
  });
}

TEST_F(HostileHostTest, SlotsRendersAndSettings) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  auto filter = MakeEffect(false);
  auto transition = MakeEffect(true);
  auto good = Image(0x10), output = Image(0);
  // One render call of a whole frame on a slot of its own.
  auto renderFilter = [&](edius::IHostImage* source, edius::IHostImage* destination) {
    int32_t slot = -1;
    filter->Acquire(&slot);
    const HRESULT answer = filter->filter()->Render(source, destination, 7, 50, 10, edius::OrderValue(1, 0), 0, slot);
    filter->ReleaseSlot(slot);
    return answer;
  };
  Expect({
      {"settings: no out pointer", [&] { return filter->renderer()->SaveSettingsBlock(nullptr); }, E_POINTER},
      {"slot: no out pointer", [&] { return filter->Acquire(nullptr); }, E_POINTER},
      {"slot: a wild out pointer", [&] { return filter->Acquire(Wild<int32_t>()); }, E_FAIL},
      {"settings: a wild out pointer",
       [&] { return filter->renderer()->SaveSettingsBlock(Wild<edius::IHostMemory*>()); }, E_UNEXPECTED},
      {"render: a wild source", [&] { return renderFilter(Wild<edius::IHostImage>(), output.get()); }, E_FAIL},
      {"render: a faulting destination",
       [&] { return renderFilter(good.get(), faulting_.as<edius::IHostImage>()); }, E_FAIL},
      {"render: a faulting second source",
       [&] {
         int32_t slot = -1;
         transition->Acquire(&slot);
         const HRESULT answer = transition->mixer()->Render(good.get(), faulting_.as<edius::IHostImage>(),
                                                            output.get(), 7, 0, 50, 10, edius::OrderValue(1, 0), 0,
                                                            slot);
         transition->ReleaseSlot(slot);
         return answer;
       },
       E_FAIL},
  });
}

}  // namespace
}  // namespace edius_test
