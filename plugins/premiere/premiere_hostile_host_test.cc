// A host that hands over null, wild and faulting handles and records to the
// filter's entry: every selector answers failed and the process lives on,
// with the lock free for the next render. Each test runs in a process of its
// own: the crash reporter answers only so many faults in one process.
#include <gtest/gtest.h>

#include "plugins/premiere/testing/premiere_test_env.h"
#include "plugins/testing/host_process.h"
#include "plugins/testing/hostile_objects.h"

namespace {

using plugins_testing::Wild;
using premiere_test::Environment;

class HostileHostTest : public premiere_test::FilterTest {
 protected:
  // After the table: a fresh effect renders.
  void ExpectAlive() {
    auto effect = MakeEffect();
    EXPECT_EQ(premiere::kAnswerNone, effect->Call(premiere::kSelectorRender));
  }
};

TEST_F(HostileHostTest, EverySelectorWithMissingAndWildHandles) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  premiere::VideoRecord* noRecord = nullptr;
  const int32_t selectors[] = {premiere::kSelectorRender,       premiere::kSelectorSetup,
                               premiere::kSelectorDispose,      premiere::kSelectorCapabilities,
                               premiere::kSelectorInitialise,   premiere::kSelectorPixelFormats,
                               99};
  for (int32_t selector : selectors) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(premiere::kAnswerFailed, Environment::entry()(selector, nullptr));
    EXPECT_EQ(premiere::kAnswerFailed, Environment::entry()(selector, &noRecord));
    EXPECT_EQ(premiere::kAnswerFailed, Environment::entry()(selector, Wild<premiere::VideoRecord*>()));
  }
  ExpectAlive();
}

TEST_F(HostileHostTest, RecordsWithWildParts) {
  if (!plugins_testing::RunsInFreshProcess()) return;
  auto effect = MakeEffect();
  const struct {
    const char* name;
    int32_t selector;
    void (*change)(premiere::VideoRecord&);
  } cases[] = {
      {"initialise: a wild filter record", premiere::kSelectorInitialise,
       [](premiere::VideoRecord& r) { r.filterRecord = Wild<char*>(); }},
      {"render: a wild filter record", premiere::kSelectorRender,
       [](premiere::VideoRecord& r) { r.filterRecord = Wild<char*>(); }},
      {"render: a wild source", premiere::kSelectorRender,
       [](premiere::VideoRecord& r) { r.source = Wild<premiere::PixelObject>(); }},
      {"render: a wild destination", premiere::kSelectorRender,
       [](premiere::VideoRecord& r) { r.destination = Wild<premiere::PixelObject>(); }},
      {"render: wild functions", premiere::kSelectorRender,
       [](premiere::VideoRecord& r) { r.functions = Wild<premiere::FunctionTables>(); }},
      {"setup: wild functions", premiere::kSelectorSetup,
       [](premiere::VideoRecord& r) { r.functions = Wild<premiere::FunctionTables>(); }},
      {"dispose: wild instance data", premiere::kSelectorDispose,
       [](premiere::VideoRecord& r) { r.instanceData = Wild<char*>(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    premiere::VideoRecord record = effect->video();
    c.change(record);
    premiere::VideoRecord* handle = &record;
    EXPECT_EQ(premiere::kAnswerFailed, Environment::entry()(c.selector, &handle));
  }
  ExpectAlive();
}

}  // namespace
