// A host that hands over null, wild and faulting records and raising
// keyframes to every export and handler: each answers its failure code and
// the process lives on, with the lock and the edit flag free for the next
// render. Each test runs in a
// process of its own: the crash reporter answers only so many faults in one
// process.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plugins/cyberlink/testing/cyberlink_test_env.h"
#include "plugins/testing/host_raises.h"
#include "plugins/testing/hostile_objects.h"

namespace {

using cyberlink::DspInstance;
using cyberlink_test::Environment;
using plugins_testing::RaisingObject;
using plugins_testing::Wild;

using HostileCase = plugins_testing::HostileCase<HRESULT>;

class HostileHostTest : public cyberlink_test::PluginTest {
 protected:
  void Expect(const std::vector<HostileCase>& cases) {
    plugins_testing::ExpectAnswers(cases);
    standin_.SetEditScript("");
    auto host = MakeHost(false);
    EXPECT_EQ(S_OK, host->Render());
  }
};

TEST_F(HostileHostTest, EveryHandlerOfAWildOrMissingRecord) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  auto host = MakeHost(false, false);
  const cyberlink::DspHandlers& h = host->handlers();
  DspInstance* wild = Wild<DspInstance>();
  std::vector<HostileCase> cases = {
      {"init: a wild out pointer", [&] { return Environment::plugin().init(Wild<cyberlink::DspModuleInfo*>()); },
       E_FAIL},
  };
  const struct {
    const char* name;
    std::function<HRESULT(DspInstance*)> handler;
  } handlers[] = {
      {"create", h.create},
      {"destroy", h.destroy},
      {"set source", [&](DspInstance* record) { return h.setSource(0, record); }},
      {"render", h.render},
      {"edit", [&](DspInstance* record) { return h.edit(record, cyberlink_host::TestHost::window()); }},
      {"open", h.open},
      {"close", h.close},
      {"check", h.check},
  };
  for (const auto& each : handlers) {
    cases.push_back({each.name, [&] { return each.handler(nullptr); }, E_POINTER});
    cases.push_back({each.name, [&] { return each.handler(wild); }, E_FAIL});
  }
  Expect(cases);
}

TEST_F(HostileHostTest, RecordsWithWildPartsAndBins) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  auto host = MakeHost(false);
  const cyberlink::DspHandlers& h = host->handlers();
  // A copy of the host's record with one part gone wild.
  auto withPart = [&](auto change) {
    DspInstance record = host->record();
    change(record);
    return record;
  };
  // Current values whose bin pointer leads nowhere.
  uint8_t values[16] = {};
  const cyberlink::ParamBin* wildBin = Wild<cyberlink::ParamBin>();
  memcpy(values + 4, &wildBin, sizeof(wildBin));
  // A bin whose size runs past the end of its readable memory.
  auto* pages = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(nullptr, pages);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old));
  auto* cutBin = reinterpret_cast<cyberlink::ParamBin*>(pages + 4096 - 16);
  cutBin->size = 64;
  uint8_t cutValues[16] = {};
  memcpy(cutValues + 4, &cutBin, sizeof(cutBin));

  DspInstance wildInfo = withPart([](DspInstance& r) { r.dspInfo = Wild<cyberlink::DspInfo>(); });
  DspInstance wildValues = withPart([](DspInstance& r) { r.currentParameter = Wild<uint8_t>(); });
  DspInstance wildBinValues = withPart([&](DspInstance& r) { r.currentParameter = values; });
  DspInstance cutBinValues = withPart([&](DspInstance& r) { r.currentParameter = cutValues; });
  DspInstance wildData = withPart([](DspInstance& r) { r.instData = Wild<void>(); });
  DspInstance wildThumbnail = withPart([](DspInstance& r) {
    r.buffer = Wild<uint8_t>();
    r.thumbnail = 1;
  });
  DspInstance wildChanged = withPart([](DspInstance& r) { r.changed = Wild<int32_t>(); });
  Expect({
      {"create: wild descriptors", [&] { return h.create(&wildInfo); }, E_FAIL},
      {"render: wild current values", [&] { return h.render(&wildValues); }, E_FAIL},
      {"render: a wild bin", [&] { return h.render(&wildBinValues); }, E_FAIL},
      // Found unreadable without a fault.
      {"render: a bin cut short", [&] { return h.render(&cutBinValues); }, E_POINTER},
      {"open: wild plug-in data", [&] { return h.open(&wildData); }, E_FAIL},
      {"thumbnail: a wild buffer", [&] { return h.render(&wildThumbnail); }, E_FAIL},
      {"edit: a wild changed flag",
       [&] {
         standin_.SetEditScript("set 70726f6a");
         return h.edit(&wildChanged, cyberlink_host::TestHost::window());
       },
       E_FAIL},
  });
  VirtualFree(pages, 0, MEM_RELEASE);
}

// The host's keyframes, but storing the second keyframe raises the host's
// C++ exception: the first keyframe already holds the new bin by then.
class KeyframesRaisingAtTheSecondAdd final : public cyberlink::IKeyframeHost {
 public:
  explicit KeyframesRaisingAtTheSecondAdd(cyberlink::IKeyframeHost* host) : host_(host) {}
  HRESULT AddKeyframe(uint64_t* hostValue, const cyberlink::DspInfo* info, uint32_t arg, uint64_t keyframe,
                      uint8_t* currentParameter) override {
    if (++adds_ == 2) plugins_testing::raised_detail::RaisingOperation();
    return host_->AddKeyframe(hostValue, info, arg, keyframe, currentParameter);
  }
  HRESULT Reserved1() override { return E_NOTIMPL; }
  HRESULT Reserved2() override { return E_NOTIMPL; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  int32_t KeyframeCount(uint64_t hostValue) override { return host_->KeyframeCount(hostValue); }
  HRESULT GetKeyframe(uint64_t hostValue, const cyberlink::DspInfo* info, int32_t index, uint64_t* keyframe,
                      uint8_t* currentParameter) override {
    return host_->GetKeyframe(hostValue, info, index, keyframe, currentParameter);
  }

 private:
  cyberlink::IKeyframeHost* host_;
  int adds_ = 0;
};

// Keyframes that fail in C++ while a changed edit stores its project (the
// lock, the edit flag and the dialog's session held): the edit answers the
// handlers' failure code, no crash report is written, each thrown object is
// ended once, and the unwinding gave back the lock, the flag and the session.
TEST_F(HostileHostTest, KeyframesThatRaise) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  const plugins_testing::HostRaisesTaken raises("plugins_cyberlink_tests");

  auto host = MakeHost(false);
  host->AddKeyframes(2);
  RaisingObject raising(RaisingObject::kEveryOperation);
  KeyframesRaisingAtTheSecondAdd raisingAdd(&host->keyframes);
  auto editWith = [&](cyberlink::IKeyframeHost* keyframes) {
    standin_.SetEditScript("set 70726f6a");
    host->record().keyframes = keyframes;
    const HRESULT answer = host->Edit();
    host->record().keyframes = &host->keyframes;
    return answer;
  };
  Expect({
      {"edit: keyframes that raise", [&] { return editWith(raising.as<cyberlink::IKeyframeHost>()); }, E_FAIL},
      {"edit: a keyframe store that raises", [&] { return editWith(&raisingAdd); }, E_FAIL},
  });
  EXPECT_EQ(0, host->changed);

  EXPECT_EQ(S_OK, cyberlink_test::RenderElsewhere());
  standin_.SetEditScript("set 6f6b");
  EXPECT_EQ(S_OK, host->Edit());
  EXPECT_EQ(1, host->changed);
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Ql_NewGui"), std::count(calls.begin(), calls.end(), "Ql_Free_g"));
  raises.Expect();
}

}  // namespace
