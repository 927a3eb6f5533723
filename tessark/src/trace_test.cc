/*
 * Checks how results, exceptions and trace calls turn into text, and which of them reach the debug
 * output. The first tests call the text functions directly. The TraceTest ones first bring up the
 * component server and its observer, set a mask, trace, and compare the texts that
 * DebugOutputCapture took with the exact lines expected. Mask and observer belong to the whole
 * process, so the fixture puts the old level back after each test. A test that releases the server
 * has to create it again before it ends.
 */
#include "tessark/trace.h"

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "debug_output_capture.h"
#include "gtest/gtest.h"
#include "observer_type_keeper.h"
#include "tessark/com_server.h"
#include "tessark/exception.h"
#include "tessark/result.h"

namespace Korval::Tessark {
namespace {

constexpr char kTestFile[] = "..\\..\\src\\TraceTest";
constexpr char kTestFunction[] = "Korval::Tessark::TraceTest";

TEST(Exception, KeepsResultTextAndLocation) {
  const SourceLocation at = {kTestFile, 74, kTestFunction};
  // The cast picks the overload for plain C text over the std::string one used further down. A
  // result of 0 is no failure code, so the exception reports E_FAIL, and a null text reads as "?".
  IException* failed = MakeException(0, &at, static_cast<const char*>(nullptr));
  EXPECT_EQ(E_FAIL, failed->GetHResult());
  EXPECT_STREQ("?", failed->GetWhat());
  EXPECT_STREQ("..\\..\\src\\TraceTest:74 Korval::Tessark::TraceTest", failed->GetText());
  SourceLocation copy = {};
  EXPECT_EQ(&copy, failed->GetLocation(&copy));
  // Compares pointers, not characters: the exception keeps the caller's file pointer, so a
  // location's texts must outlive the exception.
  EXPECT_EQ(kTestFile, copy.file);
  EXPECT_EQ(74, copy.line);
  failed->Release();

  const SourceLocation noFunction = {kTestFile, 9, nullptr};
  IException* owned = MakeException(E_POINTER, &noFunction, std::string("ppv"));
  EXPECT_EQ(E_POINTER, owned->GetHResult());
  EXPECT_STREQ("ppv", owned->GetWhat());
  // Without a function name the whole location text falls back to "?", although file and line are
  // given.
  EXPECT_STREQ("?", owned->GetText());
  owned->Release();
}

TEST(HResultText, KnownAndUnknownCodes) {
  struct Case {
    HRESULT hr;
    const char* text;
  };
  // Codes without a text come back as eight lower-case hex digits with leading zeros. That holds
  // for success codes too: 2 gives "0x00000002".
  const std::vector<Case> cases = {
      {S_OK, "Ok"},
      {S_FALSE, "False"},
      {E_NOINTERFACE, "No such interface supported"},
      {E_FAIL, "Failed; Unspecified error"},
      {E_ACCESSDENIED, "General access denied error"},
      {static_cast<HRESULT>(0x800C0006), "INET_E_OBJECT_NOT_FOUND"},
      {E_TESSARK_NOT_FOUND, "Not Found"},
      {E_TESSARK_CANCELED, "The operation was canceled"},
      {static_cast<HRESULT>(0x80500008), "0x80500008"},
      {static_cast<HRESULT>(0x8ABCDEF0), "0x8abcdef0"},
      {2, "0x00000002"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.text, HResultText(c.hr)) << std::hex << c.hr;
}

// The host's threads ask at the same time: each keeps its own text.
TEST(HResultText, UnknownCodesPerThread) {
  std::vector<std::thread> threads;
  // One counter per thread, read after the joins, so the threads need no lock among themselves.
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &wrong] {
      char expected[16];
      snprintf(expected, sizeof expected, "0x8fff00%02x", t);
      for (int i = 0; i < 2000; ++i) {
        const char* text = HResultText(static_cast<HRESULT>(0x8FFF0000u + static_cast<unsigned>(t)));
        // Gives up the time slice between fetching the text and comparing it, so that another
        // thread can ask in between. With one buffer for all threads, thread 3 could then find
        // another thread's digits instead of "0x8fff0003".
        Sleep(0);
        if (strcmp(text, expected) != 0) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(0, wrong[t]) << "thread " << t;
}

TEST(DebugOutput, PlainTexts) {
  DebugOutputCapture capture;
  DebugOutputF("%s=%d\n", "level", 0x40);
  // A null format is reported as a text of its own, which is why three texts are expected.
  DebugOutputF(nullptr);
  // Long enough to show that plain output is neither cut nor split: 5000 characters and the bar
  // arrive as one text.
  const std::string longText(5000, 'x');
  DebugOutputF("%s|", longText.c_str());
  const std::vector<std::string> texts = capture.Take();
  ASSERT_EQ(3u, texts.size());
  EXPECT_EQ("level=64\n", texts[0]);
  EXPECT_EQ("\aDebugOutputF invalid pointer: format == NULL\n", texts[1]);
  EXPECT_EQ(longText + "|", texts[2]);
}

// The process's observer, made by the server, at a known mask.
class TraceTest : public testing::Test {
 protected:
  void SetUp() override {
    // Creates server and observer if an earlier test has not already done so. The level can be
    // saved and set once the observer exists; the Take afterwards drops whatever the set-up wrote.
    ASSERT_EQ(S_OK, CreateComServer());
    oldLevel_ = SetGlobalObserverLevel(kTraceError | kTraceWarning);
    capture_.Take();
  }
  void TearDown() override { SetGlobalObserverLevel(oldLevel_); }

  DebugOutputCapture capture_;
  uint32_t oldLevel_ = 0;
};

TEST_F(TraceTest, PrefixesByLevel) {
  SetGlobalObserverLevel(kTraceError | kTraceWarning | kTraceInfo | kTraceVerbose);
  capture_.Take();
  const SourceLocation at = {kTestFile, 7, kTestFunction};
  TracePrint(kTraceError, &at, "broken %d\n", 1);
  TracePrint(kTraceWarning, &at, "odd\n");
  TracePrint(kTraceInfo, &at, "note\n");
  TracePrint(kTraceVerbose, &at, "detail\n");
  // With both bits set the error form wins, in prefix character and in tag.
  TracePrint(kTraceError | kTraceWarning, &at, "both\n");
  // 67 characters long, so the first 17 are dropped and the text starts at "ghij". The line number
  // is padded to four places, but 12345 keeps all five digits.
  const SourceLocation longFile = {"0123456789/abcdefghij/0123456789/abcdefghij/0123456789/abcdefghi.cc", 12345,
                                   kTestFunction};
  TracePrint(kTraceError, &longFile, "far\n");
  const SourceLocation noFile = {nullptr, 3, nullptr};
  TracePrint(kTraceWarning, &noFile, "lost\n");
  const std::vector<std::string> expected = {
      "\a[..\\..\\src\\TraceTest:   7] -ERROR- broken 1\n",
      "w[..\\..\\src\\TraceTest:   7] -WARN- odd\n",
      " [..\\..\\src\\TraceTest:   7]  note\n",
      " [..\\..\\src\\TraceTest:   7]  detail\n",
      "\a[..\\..\\src\\TraceTest:   7] -ERROR- both\n",
      // The last 50 characters of a longer file text.
      "\a[ghij/0123456789/abcdefghij/0123456789/abcdefghi.cc:12345] -ERROR- far\n",
      "w[-?-:   3] -WARN- lost\n",
  };
  EXPECT_EQ(expected, capture_.Take());
}

// The fixture's mask holds the error and warning bits, so verbose and info are dropped. Level 0
// has no bit to test against the mask and passes.
TEST_F(TraceTest, MaskFiltersLevelsButNotLevelZero) {
  const SourceLocation at = {kTestFile, 1, kTestFunction};
  TracePrint(kTraceVerbose, &at, "verbose\n");
  TracePrint(kTraceInfo, &at, "info\n");
  TracePrint(0, &at, "always\n");
  TracePrint(kTraceWarning, &at, "warning\n");
  const std::vector<std::string> expected = {
      " [..\\..\\src\\TraceTest:   1]  always\n",
      "w[..\\..\\src\\TraceTest:   1] -WARN- warning\n",
  };
  EXPECT_EQ(expected, capture_.Take());
}

TEST_F(TraceTest, OverlongLineIsWrittenWholeWithoutPrefix) {
  const SourceLocation at = {kTestFile, 1, kTestFunction};
  // The prefix takes 36 characters, leaving 1963 for the message: 1999 in all, plus the
  // terminator, fill 2000 exactly.
  const std::string fits(2000 - 1 - strlen("\a[..\\..\\src\\TraceTest:   1] -ERROR- "), 'f');
  TracePrint(kTraceError, &at, "%s", fits.c_str());
  // The message alone would fit into 2000, but with its 36 characters of prefix it comes to 2026,
  // so the prefix is given up and the message kept.
  const std::string overlong(1990, 'o');
  TracePrint(kTraceError, &at, "%s", overlong.c_str());
  const std::vector<std::string> texts = capture_.Take();
  ASSERT_EQ(2u, texts.size());
  EXPECT_EQ("\a[..\\..\\src\\TraceTest:   1] -ERROR- " + fits, texts[0]);
  EXPECT_EQ(overlong, texts[1]);
}

TEST_F(TraceTest, LevelsAreSetThroughTheMask) {
  IObserverPrint* observer = nullptr;
  // An observer of the test's own, apart from the process's one: the changes made to it here leave
  // the global level at the fixture's 0x50, as the last two checks show.
  ASSERT_EQ(S_OK, gbComServer->GetClassObject(CLSID_DebugOutputObserverPrint, IObserverPrint::kIid,
                                              reinterpret_cast<void**>(&observer)));
  EXPECT_EQ(kTraceError, observer->GetLevel());  // a new observer prints errors only
  EXPECT_EQ(S_OK, observer->SetLevel(0x10, 0x10));
  EXPECT_EQ(0x50u, observer->GetLevel());
  // 0x50 joined with 0x101 gives 0x151: bit 0x100 arrives although the mask names just 0x01.
  observer->SetLevel(0x101, 0x01);  // bits outside the mask are set as well
  EXPECT_EQ(0x151u, observer->GetLevel());
  observer->Release();

  EXPECT_EQ(0x50u, SetGlobalObserverLevel(0x55));
  EXPECT_EQ(0x55u, GetGlobalObserverLevel());
}

TEST_F(TraceTest, CaughtExceptionsAreLoggedAtTheirThrow) {
  const SourceLocation catcher = {kTestFile, 40, kTestFunction};
  const HRESULT hr = Guarded(catcher, []() -> HRESULT {
    // The log line names this location, not the catcher's. The catcher's location is used when
    // there is no exception object to ask, as in the direct call with null below.
    ThrowHResult(E_POINTER, SourceLocation{"..\\..\\src\\Thrower", 12, "Korval::Tessark::Thrower"}, "ppv");
  });
  EXPECT_EQ(E_POINTER, hr);
  EXPECT_EQ(S_FALSE, Guarded(catcher, [] { return S_FALSE; }));
  LogCaughtException(&catcher, nullptr);
  const std::vector<std::string> expected = {
      "\a[..\\..\\src\\Thrower:  12] -ERROR- \a0x80004003 ppv: Invalid pointer\n",
      "\a[..\\..\\src\\TraceTest:  40] -ERROR- \aFATAL: IException NULL-Pointer\n",
  };
  EXPECT_EQ(expected, capture_.Take());

  // Without the error bit nothing is logged, and the result still comes back.
  SetGlobalObserverLevel(kTraceWarning);
  capture_.Take();
  EXPECT_EQ(E_TESSARK_NOT_FOUND, Guarded(catcher, []() -> HRESULT {
              ThrowHResult(E_TESSARK_NOT_FOUND, SourceLocation{kTestFile, 1, kTestFunction}, std::string("key"));
            }));
  EXPECT_TRUE(capture_.Take().empty());
}

TEST_F(TraceTest, MaskFromTheRegistry) {
  ObserverTypeKeeper keeper;
  struct Case {
    int value;  // -1: no value
    uint32_t mask;
  };
  // 1, 2 and 3 widen the mask step by step, other numbers leave the error bit 0x40 alone, and a
  // missing value counts like 1.
  const std::vector<Case> cases = {{1, 0x50}, {2, 0x54}, {3, 0x55}, {7, 0x40}, {0, 0x40}, {-1, 0x50}};
  for (const Case& c : cases) {
    if (c.value < 0) {
      keeper.Remove();
    } else {
      ASSERT_TRUE(keeper.Set(static_cast<DWORD>(c.value)));
    }
    // Starts with all eight low bits set, so a bit that the registry level failed to clear would
    // show up in the comparison.
    SetGlobalObserverLevel(0xFF);
    capture_.Take();
    SetGlobalObserverLevelFromSystem();
    EXPECT_EQ(c.mask, GetGlobalObserverLevel()) << "value " << c.value;
    const std::vector<std::string> texts = capture_.Take();
    if (c.value < 0) {
      EXPECT_TRUE(texts.empty());
    } else {
      ASSERT_EQ(1u, texts.size());
      EXPECT_EQ("Korval SetGlobalObserverLevelFromSystem: TessarkObserverType=" + std::to_string(c.value) + "\n",
                texts[0]);
    }
  }
}

// Before the observer exists (and after it is gone) a trace goes out bare
// and a level set is kept for the next observer.
TEST_F(TraceTest, WithoutObserver) {
  // Drops the process's observer along with the server. From here on there is no mask to filter
  // by, so even a verbose trace is written, without location or tag.
  ReleaseComServer();
  capture_.Take();
  const SourceLocation at = {kTestFile, 1, kTestFunction};
  TracePrint(kTraceVerbose, &at, "bare %s\n", "text");
  EXPECT_EQ(0u, GetGlobalObserverLevel());
  EXPECT_EQ(0u, SetGlobalObserverLevel(0x54));
  const std::vector<std::string> expected = {
      "bare text\n",
      "Warn: SetGlobalObserverLevel gbObserverPrint == NULL\n",
  };
  EXPECT_EQ(expected, capture_.Take());

  // The new observer starts with the remembered 0x54 instead of its own 0x40. Creating it here
  // also gives TearDown an observer to restore the old level on.
  ASSERT_EQ(S_OK, CreateComServer());
  EXPECT_EQ(0x54u, GetGlobalObserverLevel());
}

}  // namespace
}  // namespace Korval::Tessark
