// A host that hands over null, wild, faulting and raising objects to every
// export and operation: each answers its failure code and the process lives
// on, with the lock free for the next render. Each test runs in a process of
// its own: the crash reporter answers only so many faults in one process.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "plugins/edius/edius_test_env.h"
#include "plugins/testing/host_process.h"
#include "plugins/testing/hostile_objects.h"

namespace edius_test {
namespace {

using plugins_testing::FaultingObject;
using plugins_testing::RaisingObject;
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

  // One render call of a whole frame on a slot of its own (a filter's
  // source is `a`).
  static HRESULT RenderWhole(edius_host::HostEffect& effect, edius::IHostImage* a, edius::IHostImage* b,
                             edius::IHostImage* destination) {
    int32_t slot = -1;
    effect.Acquire(&slot);
    const int64_t order = edius::OrderValue(1, 0);
    const HRESULT answer = effect.transition()
                               ? effect.mixer()->Render(a, b, destination, 7, 0, 50, 10, order, 0, slot)
                               : effect.filter()->Render(a, destination, 7, 50, 10, order, 0, slot);
    effect.ReleaseSlot(slot);
    return answer;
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
  auto renderFilter = [&](edius::IHostImage* source, edius::IHostImage* destination) {
    return RenderWhole(*filter, source, nullptr, destination);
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
       [&] { return RenderWhole(*transition, good.get(), faulting_.as<edius::IHostImage>(), output.get()); }, E_FAIL},
  });
}

// A host that fails in C++ raises its own exceptions: as the host's service
// object, as one of its services or as one of its images, in every export
// and operation that calls the host. Each answers the host's failure code,
// or goes on without what it asked for where nothing hangs on it; every
// thrown object is ended where it was raised, no fault is reported, and the
// plug-in renders and edits afterwards (its lock and slots free).
TEST_F(HostileHostTest, AHostThatRaisesIsAnsweredWithItsFailureCode) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  FILETIME start;
  GetSystemTimeAsFileTime(&start);
  const int dumps = plugins_testing::CrashDumpsSince("plugins_edius_tests", start);
  const auto startup =
      reinterpret_cast<edius::StartupFn>(reinterpret_cast<void*>(GetProcAddress(Host().module(), "Startup")));
  edius::ICtsPlugInInfo* prototype = Host().prototype(false);
  ASSERT_NE(nullptr, prototype);
  RaisingObject raising;
  const HWND window = edius_host::MakeHostWindow();
  auto filter = MakeEffect(false);
  auto transition = MakeEffect(true);
  auto good = Image(0x10), output = Image(0);
  edius::IHostImage* const raisingImage = raising.as<edius::IHostImage>();
  // The host hands out the raising object for `service` during `call`.
  auto withService = [&](const GUID& service, const std::function<HRESULT()>& call) {
    Host().services().substitutes = {{service, raising.as<IUnknown>()}};
    const HRESULT answer = call();
    Host().services().substitutes.clear();
    return answer;
  };
  auto edit = [&](edius_host::HostEffect& effect) { return effect.Edit(&Host().services(), window); };
  Expect({
      // The service object itself raises (it stays the plug-in's host until
      // the next Startup).
      {"startup: a raising host", [&] { return HRESULT{startup(raising.as<edius::IHostServices>())}; }, 0},
      {"icon: a raising host",
       [&] {
         edius::IHostImage* icon = nullptr;
         return prototype->GetIcon(&icon);
       },
       E_UNEXPECTED},
      {"settings: a raising host",
       [&] {
         edius::IHostMemory* memory = nullptr;
         return filter->renderer()->SaveSettingsBlock(&memory);
       },
       E_UNEXPECTED},
      // No service to be had: no dialog object.
      {"edit: a raising host", [&] { return filter->renderer()->OpenEdit(window); }, E_OUTOFMEMORY},
      {"startup: the host again", [&] { return HRESULT{startup(&Host().services())}; }, 1},
      {"startup: a raising registration service",
       [&] { return withService(edius::kSID_Registration, [&] { return HRESULT{startup(&Host().services())}; }); },
       0},
      // Raised under the lock with the new effect held: the holder ends the
      // effect (its instance freed) as the raise unwinds.
      {"create: raising settings",
       [&] {
         standin_.ClearLog();
         const HRESULT answer = prototype->CreateInstance(raising.as<edius::IHostMemory>(), 42, &out_);
         EXPECT_EQ(1u, LinesOf("Ql_Free_h").size());
         return answer;
       },
       E_UNEXPECTED},
      {"render: a raising source", [&] { return RenderWhole(*filter, raisingImage, nullptr, output.get()); },
       E_FAIL},
      {"render: a raising destination", [&] { return RenderWhole(*filter, good.get(), nullptr, raisingImage); },
       E_FAIL},
      {"render: a raising second source",
       [&] { return RenderWhole(*transition, good.get(), raisingImage, output.get()); }, E_FAIL},
      // The edit goes on without what the service would have told.
      {"edit: a raising sequence service", [&] { return withService(edius::kSID_Sequence, [&] { return edit(*filter); }); },
       S_OK},
      {"edit: a raising in-out service", [&] { return withService(edius::kSID_InOut, [&] { return edit(*filter); }); },
       S_OK},
      {"edit: a raising position service",
       [&] {
         standin_.SetEditScript("notify 4 2.5");
         const HRESULT answer = withService(edius::kSID_Position, [&] { return edit(*filter); });
         standin_.SetEditScript("");
         return answer;
       },
       S_OK},
      // Registering the events, telling the project's change and the edit's
      // end, and unregistering all raise.
      {"edit: a raising notification service",
       [&] {
         return withService(edius::kSID_Notification, [&] {
           HRESULT answer = filter->renderer()->OpenEdit(window);
           const LONG before = plugins_testing::HostExceptionsRaised();
           if (answer == S_OK) answer = filter->renderer()->StartEdit(1);
           LONG until = before + 2;
           if (answer == S_OK && !edius_host::PumpMessagesUntil(
                                     [](void* context) {
                                       return plugins_testing::HostExceptionsRaised() >= *static_cast<LONG*>(context);
                                     },
                                     &until, 10000))
             answer = E_ABORT;
           const HRESULT closed = filter->renderer()->CloseEdit();
           return FAILED(answer) ? answer : closed;
         });
       },
       S_OK},
      // While an edit is open the host's copy renders; a raising copy leaves
      // the destination as it was.
      {"render during an edit: a raising copy service",
       [&] {
         auto effect = MakeEffect(false);  // asks for the copy service afresh
         return withService(edius::kSID_Copy, [&] {
           HRESULT answer = filter->renderer()->OpenEdit(window);
           if (answer == S_OK) answer = RenderWhole(*effect, good.get(), nullptr, output.get());
           const HRESULT closed = filter->renderer()->CloseEdit();
           return FAILED(answer) ? answer : closed;
         });
       },
       S_OK},
  });

  // A raise in the middle of a frame's render, with the frame's other field
  // call waiting in the slot's queue: whichever call comes last renders
  // (both fields, field splitting on) and meets the raising destination; it
  // answers E_FAIL and wakes the waiting call at once.
  standin_.SetProjectFlags(0x10, 0x10);
  auto split = MakeEffect(true);
  int32_t slot = -1;
  ASSERT_EQ(S_OK, split->Acquire(&slot));
  HRESULT answers[2] = {E_UNEXPECTED, E_UNEXPECTED};
  edius::IHostImage* destinations[2] = {output.get(), raisingImage};
  const DWORD begin = GetTickCount();
  std::thread calls[2];
  for (int field = 0; field < 2; ++field)
    calls[field] = std::thread([&, field] {
      answers[field] = split->mixer()->Render(good.get(), good.get(), destinations[field], 7, 0, 50, 10,
                                              edius::OrderValue(2, field), 0, slot);
    });
  for (std::thread& call : calls) call.join();
  EXPECT_LT(GetTickCount() - begin, 5000u);
  EXPECT_EQ(E_FAIL, std::min(answers[0], answers[1]));
  EXPECT_EQ(S_OK, std::max(answers[0], answers[1]));
  EXPECT_EQ(S_OK, split->ReleaseSlot(slot));
  standin_.SetProjectFlags(0, 0);

  // The lock and the slots are free: another thread renders (Expect) and the
  // effects edit.
  Expect({{"render on the slot again", [&] { return RenderWhole(*split, good.get(), good.get(), output.get()); },
           S_OK}});
  EXPECT_EQ(S_OK, edit(*filter));
  EXPECT_EQ(S_OK, edit(*split));
  DestroyWindow(window);

  EXPECT_GT(plugins_testing::HostExceptionsRaised(), 0);
  EXPECT_EQ(plugins_testing::HostExceptionsRaised(), plugins_testing::HostExceptionsEnded());
  EXPECT_EQ(dumps, plugins_testing::CrashDumpsSince("plugins_edius_tests", start));
}

}  // namespace
}  // namespace edius_test
