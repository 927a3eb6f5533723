// The library's attachment: the controls' wide switches, and a registration
// that fails keeps nothing.
#include "library.h"

#include "gtest/gtest.h"
#include "gui/module.h"
#include "veltratandem/tandem_controls.h"

namespace spfgui_ns {
namespace {

TEST(AttachTest, SetsTheWideSwitchesAndKeepsNoSelectorWhenAnIdentifierIsRefused) {
  intui_gui::SetWideWindow(false);
  intui_gui::SetWideText(false);
  ASSERT_TRUE(AttachLibrary());
  EXPECT_TRUE(intui_gui::WideWindow());
  EXPECT_TRUE(intui_gui::WideText());
  EXPECT_NE(Selector(), nullptr);
  DetachLibrary();
  EXPECT_EQ(Selector(), nullptr);

  VeltraTandem_EnableTrace(1);
  VeltraTandem_ClearTrace();
  VeltraTandem_FailCall("tandem.AppendGuid", 1);
  EXPECT_FALSE(AttachLibrary());
  EXPECT_EQ(Selector(), nullptr);
  // The first refusal ends the registration.
  EXPECT_EQ(veltratandem::TraceOf({"tandem"}).size(), 1u);
  VeltraTandem_EnableTrace(0);
  intui_gui::SetWideWindow(false);
  intui_gui::SetWideText(false);
}

}  // namespace
}  // namespace spfgui_ns
