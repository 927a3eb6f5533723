// What the filter's tests share: the registry naming the good stand-in's
// folder, the filter's entry, the stand-in's log and controls.
#ifndef PREMIERE_TESTING_PREMIERE_TEST_ENV_H
#define PREMIERE_TESTING_PREMIERE_TEST_ENV_H

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "pluginsupport/standin_client.h"
#include "pluginsupport/support_object.h"
#include "plugins/qllib/testing/ql_registry_setup.h"
#include "premiere_host/test_host.h"

namespace premiere_test {

// The registry names the good stand-in's folder for the whole program; the
// first render loads it, and the filter keeps it loaded from then on.
class Environment : public ::testing::Environment {
 public:
  explicit Environment(const premiere_host::PluginModule& plugin) { plugin_ = plugin; }
  void SetUp() override {
    registry_.reset(new QlRegistrySetup);
    registry_->Set("", "", pluginsupport_standin::VariantFolder("good"));
    premiere_host::Settings().mainWindow = premiere_host::MainWindow();
    premiere_host::Effect effect(plugin_.entry);
    ASSERT_EQ(0, effect.Call(premiere::kSelectorInitialise));
    ASSERT_EQ(0, effect.Call(premiere::kSelectorRender));
    ASSERT_EQ(0, effect.Call(premiere::kSelectorDispose));
    ASSERT_TRUE(pluginsupport_standin::Controls::Loaded().valid());
  }
  void TearDown() override { registry_.reset(); }
  static premiere::FilterEntry entry() { return plugin_.entry; }
  static QlRegistrySetup& registry() { return *registry_; }

 private:
  static inline premiere_host::PluginModule plugin_;
  static inline std::unique_ptr<QlRegistrySetup> registry_;
};

// Each test starts with the host's default settings, an empty stand-in log,
// no edit script and no failures asked.
class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    premiere_host::Settings() = premiere_host::HostSettings();
    premiere_host::Settings().mainWindow = premiere_host::MainWindow();
    premiere_host::ClearRecords();
    standin_.SetEditScript("");
    standin_.SetEditHook(nullptr, nullptr);
    standin_.SetDialogOpen(false);
    for (const char* call : {"Render", "RenderFault", "LoadProject", "ProjectInfo", "BeginWork"})
      standin_.FailCalls(call, 0);
    standin_.ClearLog();
  }

  // A new instance with an initialised filter record.
  std::unique_ptr<premiere_host::Effect> MakeEffect(int32_t width = 64, int32_t height = 48) {
    std::unique_ptr<premiere_host::Effect> effect(new premiere_host::Effect(Environment::entry(), width, height));
    EXPECT_EQ(0, effect->Call(premiere::kSelectorInitialise));
    return effect;
  }

  std::vector<std::string> Log() const { return standin_.Log(); }
  std::vector<std::string> Calls() const { return pluginsupport_standin::CallNames(standin_.Log()); }
  std::vector<std::string> LinesOf(const std::string& call) const {
    return pluginsupport_standin::LinesOf(standin_.Log(), call);
  }
  // The texts the filter logged through the library's log entry.
  std::vector<std::string> LoggedTexts() const {
    std::vector<std::string> texts;
    for (const std::string& line : LinesOf("VPrintf")) texts.push_back(pluginsupport_standin::TextOf(line));
    return texts;
  }

  pluginsupport_standin::Controls standin_ = pluginsupport_standin::Controls::Loaded();
};

// A filter record with a project of these bytes, saved at `saveTime`.
inline std::vector<uint8_t> RecordWithProject(const std::vector<uint8_t>& project, int32_t saveTime) {
  std::vector<uint8_t> record(premiere::kFilterRecordHeaderSize + project.size(), 0);
  premiere::FilterRecordHeader header;
  memset(&header, 0, sizeof(header));
  header.saveTime = saveTime;
  header.valid = 1;
  header.projectLength = static_cast<int32_t>(project.size());
  memcpy(record.data(), &header, sizeof(header));
  if (!project.empty()) memcpy(record.data() + sizeof(header), project.data(), project.size());
  return record;
}

// Every byte of the destination is the same byte of the source XOR `key`
// (the stand-in's render).
inline void ExpectRenderedWithKey(const premiere_host::Effect& effect, uint8_t key) {
  const std::vector<uint8_t>& in = effect.source()->pixels;
  const std::vector<uint8_t>& out = effect.destination()->pixels;
  ASSERT_EQ(in.size(), out.size());
  for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(in[i] ^ key, out[i]) << "byte " << i;
}

}  // namespace premiere_test

#endif  // PREMIERE_TESTING_PREMIERE_TEST_ENV_H
