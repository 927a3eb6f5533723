// The plug-in's effect linked into the test program itself, so that the
// program's allocator decides what memory the plug-in gets: project buffers
// of a gigabyte and more are refused here.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "dssupport/standin_client.h"
#include "plugin_state.h"
#include "plugins/pinnacle/testing/pinnacle_test_env.h"
#include "ql_effect.h"
#include "video_filter.h"

namespace {
// 1073741824 bytes, the number in the expected error texts. It still fits the int32_t that
// announcedSize takes.
constexpr size_t kRefusedSize = size_t{1} << 30;
}  // namespace

// Replaces the non-throwing array new for the whole program, including the effect code linked into
// it. Zero bytes are asked of malloc as 1, because malloc(0) may return null and that would look
// like a refusal.
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  if (size >= kRefusedSize) return nullptr;
  return std::malloc(size ? size : 1);
}

namespace {

using pinnacle_test::Environment;
using pinnacle_test::PluginTest;

class AllocationTest : public PluginTest {};

// Only the announced size is huge; the stored bytes are just "abc". The failed buffer must give
// E_OUTOFMEMORY, one error text and a load through Ql_ObtainPrj_hi instead of Ql_ObtainPrj_hai.
TEST_F(AllocationTest, ProjectTooLargeForMemoryLoadsTheDefaultAndFreesTheLock) {
  rtfx_host::HostParams params;
  params.Set(3, "abc");
  params.announcedSize = static_cast<int32_t>(kRefusedSize);
  pinnacle_ns::T_Ql ql(true);
  EXPECT_EQ(E_OUTOFMEMORY, ql.OpenProject(params.inParam()));
  EXPECT_EQ(std::vector<std::string>{"\aT_Ql::OpenProject ot of mem: 1073741824\n"}, Errors());
  const std::vector<std::string> loads = LinesOf("Ql_ObtainPrj_hi");
  ASSERT_EQ(1u, loads.size());
  EXPECT_EQ("2", dssupport_standin::Field(loads[0], "kind"));
  EXPECT_TRUE(LinesOf("Ql_ObtainPrj_hai").empty());
  EXPECT_TRUE(pinnacle_test::LockIsFree());

  // The same through the parameter set of the custom dialog.
  Environment::capture().Clear();
  pinnacle_ns::T_Ql dialog(false);
  EXPECT_EQ(E_OUTOFMEMORY, dialog.OpenProject(params.outParam()));
  EXPECT_EQ(std::vector<std::string>{"\aT_Ql::OpenProject ot of mem: 1073741824\n"}, Errors());
  EXPECT_TRUE(pinnacle_test::LockIsFree());
}

// Here the library claims the huge size after the edit. Edit still answers S_OK, so the write
// count and the kept bytes are what show that nothing was stored.
TEST_F(AllocationTest, ProjectBytesTooLargeForMemoryAreNotStored) {
  auto host = MakeHost(false);
  host->params().Set(2, "kept");
  standin_.SetEditScript("touch; claim 1073741824");
  EXPECT_EQ(S_OK, host->Edit());
  EXPECT_EQ(std::vector<std::string>{"\aT_Ql::SaveProject alloc size 1073741824 failed\n"}, Errors());
  EXPECT_EQ(0, host->params().writes());
  EXPECT_EQ("kept", host->params().bin());
  EXPECT_TRUE(pinnacle_test::LockIsFree());
}

// The script sets the six bytes of "longer" but claims a size of 2, so the read into the buffer of
// that size fails and the host's parameters must stay unwritten.
TEST_F(AllocationTest, SecondReadFailingStoresNothing) {
  auto host = MakeHost(false);
  host->params().Set(2, "kept");
  standin_.SetEditScript("set 6c6f6e676572; claim 2");
  EXPECT_EQ(S_OK, host->Edit());
  EXPECT_EQ(std::vector<std::string>{"\aT_Ql::SaveProject Ql_ReadPrjStore_hiisi 2 failed\n"}, Errors());
  EXPECT_EQ(0, host->params().writes());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The effect is linked in rather than loaded as a DLL, so attach and detach are called by hand
  // around the whole test run.
  if (!pinnacle_ns::PluginProcessAttach(GetModuleHandleA(nullptr))) return 1;
  ::testing::AddGlobalTestEnvironment(new pinnacle_test::Environment(&pinnacle_ns::CreateEffectInstance));
  // GoogleTest owns the environment registered above and deletes it, so nothing here frees it.
  const int result = RUN_ALL_TESTS();
  pinnacle_ns::PluginProcessDetach();
  return result;
}
