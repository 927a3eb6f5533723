/*
 * Checks the text helpers behind the system report against fixed tables, the report itself against
 * what Windows answers for the same machine, and the video memory query for consistent figures.
 * The report case points the shared protocol object at a file of a TestTree, asks for two reports
 * and picks single lines out of the file text through Between. It relies on no earlier report
 * having been made in the process, and it frees and initialises the protocol at both ends so that
 * its path and open mode do not outlive it.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/protocol.h"
#include "base/testing/test_tree.h"

namespace {

TEST(SystemReportText, NtVersionNames) {
  struct Case {
    // Versions 6.2 and 6.3 are split by build: 6.2 gives Win8 at 9199 but Win10 at 9200. Pairs
    // without a name of their own, such as 5.3, 6.4 or 10.1, fall back to WinNT.
    DWORD major, minor, build;
    const char* name;
  } const cases[] = {
      {4, 0, 1381, "WinNT4"},  {5, 0, 2195, "Win2000"}, {5, 1, 2600, "WinXP"},
      {5, 2, 3790, "Win2003"}, {5, 3, 1, "WinNT"},      {6, 0, 6002, "Vista"},
      {6, 1, 7601, "Win7"},    {6, 2, 9200, "Win10"},   {6, 2, 9199, "Win8"},
      {6, 3, 9600, "Win10"},   {6, 3, 9199, "Win8.1"},  {6, 4, 100, "WinNT"},
      {10, 0, 19045, "Win10"}, {10, 1, 19045, "WinNT"}, {3, 51, 1057, "WinNT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + "." + std::to_string(c.build));
    EXPECT_STREQ(c.name, NtVersionName(c.major, c.minor, c.build));
  }
}

TEST(SystemReportText, ArchitectureNamesAndMemoryShares) {
  EXPECT_STREQ("Intel", ArchitectureName(0));
  EXPECT_STREQ("AMD64", ArchitectureName(9));
  EXPECT_STREQ("IA64-W64", ArchitectureName(10));
  EXPECT_STREQ("--unknown--", ArchitectureName(11));
  EXPECT_STREQ("--unknown--", ArchitectureName(0xFFFF));

  // The figures fit used / (total / 100) in integers: 999 of 1000 is 999 / 10 = 99, and 150 of 199
  // is 150 / 1 = 150, so a result above 100 is expected. A total below 100 gives back the used
  // amount, 25 for 25 of 50.
  struct Case {
    uint64_t total, used;
    int percent;
  } const cases[] = {
      {1000, 500, 50}, {1000, 999, 99}, {199, 150, 150},  // 199 / 100 = 1 in integers
      {50, 25, 25},    {0, 0, 0},       {16777216, 16777216, 100},
  };
  for (const Case& c : cases) EXPECT_EQ(c.percent, MemoryPercent(c.total, c.used)) << c.total << "/" << c.used;
}

// Returns the rest of the line behind the first occurrence of the head. On a last line without a
// newline the count becomes huge and substr stops at the end of the text. A missing head yields a
// marker text, so a comparison fails visibly instead of meeting an empty string.
std::string Between(const std::string& text, const std::string& head) {
  const size_t at = text.find(head);
  if (at == std::string::npos) return "<missing " + head + ">";
  const size_t end = text.find('\n', at);
  return text.substr(at + head.size(), end - at - head.size());
}

TEST(SystemReport, FirstReportDescribesTheMachineLaterOnesOnlyTheMemory) {
  // The machine is described once per process: a second run of this case in
  // the same process (a repeated test run) has no first report to look at.
  static bool ran = false;
  if (std::exchange(ran, true)) GTEST_SKIP() << "the process already made its first report";
  TestTree tree;
  T_Protocol* protocol = TheProtocol();
  ProtocolFree(protocol);
  ProtocolInit(protocol);
  protocol->debugger_output = false;
  // Append mode puts the second report behind the first, which the cut at first.size() below
  // depends on.
  ProtocolSetOpenMode(protocol, "ab");
  ProtocolSetPath(protocol, tree.Path("report.txt").c_str());

  ProtocolSystemReport();
  const std::string first = tree.Read("report.txt");
  // Position 0 is required, so nothing may be written ahead of the memory table.
  EXPECT_EQ(0u, first.find("\n-Type------------Total---------------Avail---------------Used-------%-\nPhys:   "))
      << first;
  EXPECT_NE(std::string::npos, first.find("\nPgFile: ")) << first;
  EXPECT_NE(std::string::npos, first.find("\nVirt:   ")) << first;
  EXPECT_NE(std::string::npos, first.find("-Version : ")) << first;
  EXPECT_NE(std::string::npos, first.find("\nPatch - ")) << first;

  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_EQ(std::string(ArchitectureName(info.wProcessorArchitecture)) + " [" +
                std::to_string(info.wProcessorArchitecture) + "] l=" + std::to_string(info.wProcessorLevel) +
                ", r=" + std::to_string(info.wProcessorRevision),
            Between(first, "Architecture  : "));
  EXPECT_EQ(0u, Between(first, "Processors    : ").find(std::to_string(info.dwNumberOfProcessors) + " [0x"));
  EXPECT_EQ(std::to_string(info.dwPageSize), Between(first, "PageSize      : "));
  EXPECT_NE(std::string::npos, Between(first, "Features      :").find(" MMX")) << first;

  const std::string screen =
      std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" + std::to_string(GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(screen, Between(first, "Display       : "));
  EXPECT_EQ(0u, Between(first, "Monitors      : ").find(screen + ":")) << first;

  // A language id keeps the primary language in its low ten bits and the sublanguage above them:
  // 0x409 gives Prim=0x9 Sub=0x1.
  const unsigned language = GetUserDefaultLangID();
  char expected_language[64];
  snprintf(expected_language, sizeof(expected_language), "Prim=0x%x Sub=0x%x", language & 0x3FF, language >> 10);
  EXPECT_EQ(expected_language, Between(first, "SysLanguage   : "));

  ProtocolSystemReport();
  const std::string second = tree.Read("report.txt").substr(first.size());
  EXPECT_EQ(0u, second.find("\n-Type---")) << second;
  EXPECT_EQ(std::string::npos, second.find("Architecture")) << second;
  // The report must leave no file open behind it.
  EXPECT_EQ(nullptr, protocol->file);

  ProtocolFree(protocol);
  ProtocolInit(protocol);
}

TEST(VideoMemory, FiguresAreZeroedAndConsistent) {
  // Non-zero start values prove that the zeros expected on failure were written by the call.
  uint32_t values[4] = {1, 2, 3, 4};
  const bool known = QueryVideoMemory(&values[0], &values[1], &values[2], &values[3]);
  if (known) {
    EXPECT_LE(values[1], values[0]);
    EXPECT_LE(values[3], values[2]);
  } else {
    for (uint32_t v : values) EXPECT_EQ(0u, v);
  }
  // Every output may be left out.
  EXPECT_EQ(known, QueryVideoMemory(nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
