// Fetching language texts: the fallbacks, the one shared buffer and its
// growth, and the contexts asked for once.
#include "language_text.h"

#include <string>

#include "gtest/gtest.h"
#include "phrasel/phrasel_controls.h"

namespace spfgui_ns {
namespace {

class LanguageTextTest : public testing::Test {
 protected:
  void SetUp() override {
    // The buffer and the context slots are globals of the library, so they are reset to let each
    // test start with capacity 0 and contexts not yet asked for.
    ReleaseLanguageTexts();
    PhraselTest_SetLanguage("deutsch");
    PhraselTest_Reload();
  }
  void TearDown() override {
    PhraselTest_HideText(nullptr, -1, 0);
    PhraselTest_SetLanguage(nullptr);
    PhraselTest_Reload();
    ReleaseLanguageTexts();
  }
};

TEST_F(LanguageTextTest, FallbacksForMissingContextsAndTexts) {
  Phrasel_Context titles = ContextOf(LanguageContext::kLanguage);
  ASSERT_NE(titles, nullptr);
  EXPECT_STREQ(FetchLanguageText(nullptr, 0, "fallback"), "*** Phrasel no CTX ***");
  EXPECT_STREQ(FetchLanguageText(titles, 99, "Key"), "Key");
  EXPECT_STREQ(FetchLanguageText(titles, 99, nullptr), "*** Phrasel no TEXT ***");
  PhraselTest_HideText("rz-spfgui/Language", 3, 1);
  EXPECT_STREQ(FetchLanguageText(titles, 3, nullptr), "*** Phrasel no TEXT ***");
  // Hiding text 3 leaves text 4 of the same context readable. The literal is split after \x9C
  // because the following "be" would otherwise be read as further hex digits.
  EXPECT_STREQ(FetchLanguageText(titles, 4, nullptr), "\xC3\x9C" "berlagerungsparameter");
}

TEST_F(LanguageTextTest, AContextIsAskedForOnceAndAMissingOneStaysMissing) {
  const char* name = "rz-spfgui/T_ImpSpfGuiTab_EditGui";
  // Requests are compared with the count before the test, so earlier ones do not matter.
  const int before = PhraselTest_ContextRequests(name);
  PhraselTest_HideContext(name, 1);
  EXPECT_EQ(ContextOf(LanguageContext::kTabEditGui), nullptr);
  PhraselTest_HideContext(name, 0);
  // The context could be had again, but its slot is already marked as tried, so the stored null is
  // answered without a new request.
  EXPECT_EQ(ContextOf(LanguageContext::kTabEditGui), nullptr);
  EXPECT_STREQ(FetchLanguageText(ContextOf(LanguageContext::kTabEditGui), 0, "x"), "*** Phrasel no CTX ***");
  EXPECT_EQ(PhraselTest_ContextRequests(name), before + 1);
}

TEST_F(LanguageTextTest, TheBufferGrowsToTheLengthAndSixtyFiveAndTextsAreWhole) {
  EXPECT_EQ(LanguageBufferCapacity(), 0u);
  Phrasel_Context titles = ContextOf(LanguageContext::kLanguage);
  // 22 bytes in UTF-8, fewer in the system code page: asked in UTF-8, the
  // text comes whole on the context's first fetch too.
  const std::string overlay = FetchLanguageText(titles, 4, nullptr);
  EXPECT_EQ(overlay, "\xC3\x9C" "berlagerungsparameter");
  // The two bytes of the umlaut and 21 ASCII letters make 23, so the capacity becomes 88. The next
  // text has 10 bytes and needs 11, so the buffer stays as it is.
  EXPECT_EQ(LanguageBufferCapacity(), overlay.size() + 65);
  EXPECT_STREQ(FetchLanguageText(titles, 7, nullptr), "Unsch\xC3\xA4rfe");
  EXPECT_EQ(LanguageBufferCapacity(), overlay.size() + 65);
}

}  // namespace
}  // namespace spfgui_ns
