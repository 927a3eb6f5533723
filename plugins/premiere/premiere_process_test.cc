// The filter in processes of their own, as the host starts them: the test
// host program loads it, the stand-in's log goes to a file, and this test
// answers the error boxes the child shows.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugins/premiere/testing/premiere_test_env.h"
#include "plugins/testing/host_process.h"

namespace {

using pluginsupport_standin::VariantFolder;
using pluginsupport_standin::VariantPath;

// Presses OK in every box titled "Korval" of one process and keeps the
// boxes' texts.
class BoxAnswerer {
 public:
  // The thread starts watching at once, so a box is answered however early in the child's life it
  // comes up.
  explicit BoxAnswerer(DWORD process) : process_(process), thread_([this] { Run(); }) {}
  // Both loops of Run test stop_, so the join waits for a few sleeps at most, even while a box
  // refuses to close.
  ~BoxAnswerer() {
    stop_ = true;
    thread_.join();
  }
  // Hands out a copy made under the lock, because the thread may still be adding texts while the
  // test reads them.
  std::vector<std::string> texts() {
    std::lock_guard<std::mutex> hold(lock_);
    return texts_;
  }

 private:
  struct Found {
    DWORD process;
    HWND window;
  };
  // Called by EnumWindows for each top-level window: TRUE moves on to the next one, FALSE ends the
  // search with the match stored in `found`. A window without a title is passed over, since
  // GetWindowTextA then returns 0.
  static BOOL CALLBACK Visit(HWND window, LPARAM context) {
    auto* found = reinterpret_cast<Found*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char title[64] = "";
    if (process != found->process || !IsWindowVisible(window) || !GetWindowTextA(window, title, sizeof(title)) ||
        strcmp(title, "Korval") != 0)
      return TRUE;
    found->window = window;
    return FALSE;
  }
  void Run() {
    while (!stop_) {
      // Made anew each round, so window is null again unless this search finds a box.
      Found found{process_, nullptr};
      EnumWindows(Visit, reinterpret_cast<LPARAM>(&found));
      if (found.window) {
        char text[8192] = "";
        // The text is read before OK is pressed, as the box is gone afterwards. The buffer is far
        // larger than the filter's 3008 bytes, so a cut seen by a test was not made here.
        GetDlgItemTextA(found.window, 0xFFFF, text, sizeof(text));
        {
          std::lock_guard<std::mutex> hold(lock_);
          texts_.push_back(text);
        }
        // Wait for the box to go; a press that got lost is repeated.
        Sleep(100);
        // Staying here until the box has gone keeps one box from being recorded twice by the next
        // search. The press goes out at waited = 0, 500, 1000 and so on, every tenth round of 50
        // ms.
        for (int waited = 0; !stop_ && IsWindow(found.window) && IsWindowVisible(found.window); waited += 50) {
          // Posted rather than sent: the call returns without waiting for the child, so a child
          // that hangs cannot block this thread.
          if (waited % 500 == 0) PostMessageA(found.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          Sleep(50);
        }
      }
      Sleep(50);
    }
  }

  DWORD process_;
  // Atomic because the destructor sets it on the test's thread while Run reads it without the
  // lock.
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<std::string> texts_;
  // Must stay the last member: members are initialised in the order of declaration, and Run uses
  // all the others as soon as the thread starts.
  std::thread thread_;
};

struct HostRun {
  DWORD exitCode = 0;
  std::vector<std::string> output;  // the host's lines
  std::vector<std::string> log;     // the stand-in's lines
  std::vector<std::string> boxes;   // the texts of the boxes shown
};

// Gives each test its own record file, log and empty folder. The record file outlives a single
// Run, which is how one child process passes its project to the next; the log is started afresh
// for every Run.
class HostProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    // The process id in the names keeps test programs that run at the same time out of each
    // other's files.
    const std::string base = std::string(temp) + "premiere-" + std::to_string(GetCurrentProcessId()) + "-";
    store_ = base + "record.bin";
    log_ = base + "standin.log";
    empty_ = base + "empty";
    // A record left by an earlier process with the same id would otherwise be loaded as this
    // test's own.
    DeleteFileA(store_.c_str());
    CreateDirectoryA(empty_.c_str(), nullptr);
  }
  void TearDown() override {
    DeleteFileA(store_.c_str());
    DeleteFileA(log_.c_str());
    RemoveDirectoryA(empty_.c_str());
  }

  // Runs the test host with these commands in the folder; the stand-in runs
  // `script` as its edit.
  HostRun Run(const std::string& commands, const std::string& folder, const std::string& script = "") {
    DeleteFileA(log_.c_str());
    SetEnvironmentVariableA("PLUGINSUPPORT_STANDIN_LOG", log_.c_str());
    // A null value removes the variable, so a run without a script does not see an empty one.
    SetEnvironmentVariableA("PLUGINSUPPORT_STANDIN_SCRIPT", script.empty() ? nullptr : script.c_str());
    std::string command = "\"" + pluginsupport_standin::WindowsPath(PREMIERE_TEST_HOST_PATH) + "\" \"" +
                          pluginsupport_standin::WindowsPath(PREMIERE_PLUGIN_PATH) + "\" \"" + store_ + "\" " +
                          commands;
    // Created in the callback, once the child's process id is known, and kept out here so that its
    // texts can be read after the child has ended. It stays null if the callback was not called.
    std::unique_ptr<BoxAnswerer> answerer;
    const plugins_testing::ChildRun child = plugins_testing::RunChildProcess(
        command, folder.c_str(), [&](DWORD process) { answerer.reset(new BoxAnswerer(process)); });
    // An EXPECT, so that the variables below are still cleared after a timeout; an ASSERT could
    // not be used in a function that returns a value.
    EXPECT_FALSE(child.timedOut) << "the host ran over its time and was ended";
    SetEnvironmentVariableA("PLUGINSUPPORT_STANDIN_LOG", nullptr);
    SetEnvironmentVariableA("PLUGINSUPPORT_STANDIN_SCRIPT", nullptr);
    HostRun run;
    run.exitCode = child.exitCode;
    run.output = child.output;
    if (answerer) run.boxes = answerer->texts();
    run.log = plugins_testing::FileLines(log_);
    return run;
  }

  // Compares whole lines: "support=none" does not match a line that merely contains it.
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  static int Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }

  std::string store_;
  std::string log_;
  std::string empty_;
};

// Three child processes share nothing but the record file: the first edits, the second renders
// what was stored, the third runs an edit that keeps it.
TEST_F(HostProcessTest, ProjectStaysInTheFilterRecordAcrossRuns) {
  QlRegistrySetup registry;
  // The third argument is the folder of the version key and the second that of the product key, as
  // the table in the next test shows.
  registry.Set("", "", VariantFolder("good"));
  const HostRun edit = Run("init setup", empty_, "set 414243");
  EXPECT_TRUE(Has(edit.output, "setup answer=0"));
  EXPECT_TRUE(Has(edit.output, "saved record project=414243"));

  // No init or setup among the commands, so the project can only come from the stored record.
  const HostRun render = Run("render", empty_);
  EXPECT_TRUE(Has(render.output, "loaded record project=414243"));
  EXPECT_TRUE(Has(render.output, "render answer=0"));
  const std::vector<std::string> loads = pluginsupport_standin::LinesOf(render.log, "LoadProject");
  ASSERT_EQ(1u, loads.size());
  EXPECT_EQ("414243", pluginsupport_standin::Field(loads[0], "bytes"));
  // The frame's top row: the source XOR the project's first byte.
  std::string top;
  char pair[3];
  // The project's first byte is 0x41, applied to every byte of the row: a pattern byte of 0x10
  // would become 0x51 and add "51" to the expected text.
  for (int32_t byte = 0; byte < 8; ++byte) {
    snprintf(pair, sizeof(pair), "%02x", premiere_host::PatternByte(1, 0, byte) ^ 0x41);
    top += pair;
  }
  EXPECT_TRUE(Has(render.output, "output top=" + top));
  EXPECT_TRUE(Has(render.output, "support=" + VariantPath("good")));
  EXPECT_TRUE(Has(render.output, "unloaded support-loaded=0"));

  // An edit that changes nothing keeps the stored record.
  const HostRun unchanged = Run("setup", empty_, "keep");
  EXPECT_TRUE(Has(unchanged.output, "setup answer=0"));
  EXPECT_TRUE(Has(unchanged.output, "saved record project=414243"));
  EXPECT_TRUE(unchanged.boxes.empty());
}

TEST_F(HostProcessTest, InstallFolderWinsOverALibraryPlantedInTheCurrentFolder) {
  const std::string planted = VariantFolder("planted");
  // A named string, because the table keeps only a pointer to its characters, which must stay
  // valid through the loop.
  const std::string good = VariantPath("good");
  const struct {
    const char* name;
    std::string folder40, folder, currentFolder;
    const char* support;  // the library loaded, or null for none
  } cases[] = {
      {"version key", VariantFolder("good"), "", planted, good.c_str()},
      {"product key", "", VariantFolder("good"), planted, good.c_str()},
      {"both keys: the version key first", VariantFolder("good"), VariantFolder("version5"), planted, good.c_str()},
      {"no registry value: the current folder", "", "", planted, "planted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QlRegistrySetup registry;
    registry.Set("", c.folder, c.folder40);
    const HostRun run = Run("init render", c.currentFolder);
    EXPECT_TRUE(Has(run.output, "render answer=0"));
    // "planted" in the table is a marker, replaced here by the full path of that library.
    const std::string expected =
        std::string(c.support) == "planted" ? VariantPath("planted") : std::string(c.support);
    EXPECT_TRUE(Has(run.output, "support=" + expected));
    EXPECT_TRUE(run.boxes.empty());
  }
}

TEST_F(HostProcessTest, WithoutAFolderTheRegistryBoxAndNoLibrary) {
  const struct {
    const char* name;
    bool numberValue;  // a value that exists but names no folder
    std::string currentFolder;
  } cases[] = {
      {"nothing anywhere", false, ""},
      // The registry value exists: the current folder is not searched.
      {"unreadable value, library in the current folder", true, VariantFolder("planted")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QlRegistrySetup registry;
    if (c.numberValue) {
      const DWORD number = 7;
      QlRegistrySetup::SetRaw(kQlVersionKey, kQlFolderValue, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                              sizeof(number));
    }
    // A row without a folder runs in the empty one, so the current folder surely holds no library.
    const HostRun run = Run("init render", c.currentFolder.empty() ? empty_ : c.currentFolder);
    EXPECT_TRUE(Has(run.output, "render answer=-100"));
    EXPECT_TRUE(Has(run.output, "support=none"));
    // An ASSERT, because the lines below read boxes[0].
    ASSERT_EQ(1u, run.boxes.size());
    EXPECT_EQ(0u, run.boxes[0].find("Missing Registry-Item for path\n\n")) << run.boxes[0];
    EXPECT_NE(std::string::npos, run.boxes[0].find("\nappType=4 Ver=4.0\n\n")) << run.boxes[0];
  }
}

TEST_F(HostProcessTest, OldLibraryShowsAtMostFiveBoxes) {
  QlRegistrySetup registry;
  registry.Set("", "", VariantFolder("version5"));
  // All seven renders run in one process, so a limit that counts across calls can show: seven
  // failures, five boxes.
  const HostRun run = Run("init render render render render render render render", empty_);
  EXPECT_EQ(7, Count(run.output, "render answer=-100"));
  ASSERT_EQ(5u, run.boxes.size());
  const std::string start = "Wrong \"" + VariantPath("version5") + "\" version!\nCurrent=5, Require=6\n\n";
  for (const std::string& box : run.boxes) EXPECT_EQ(0u, box.find(start)) << box;
  // Every failure is logged, beyond the boxes too.
  int logged = 0;
  for (const std::string& line : run.log)
    if (line.rfind("VPrintf level=e text=Wrong ", 0) == 0) ++logged;
  EXPECT_EQ(7, logged);
  // Each object of the old library was released again.
  EXPECT_EQ(7u, pluginsupport_standin::LinesOf(run.log, "Release").size());
}

TEST_F(HostProcessTest, BoxTextsAreCutToTheirBuffer) {
  // A folder of 2000 characters that holds no library: the path, the folder
  // and the help text do not fit the box's 3008 bytes.
  const std::string folder = "C:\\" + std::string(1997, 'f');
  QlRegistrySetup registry;
  registry.Set("", "", folder);
  const HostRun run = Run("init render", empty_);
  EXPECT_TRUE(Has(run.output, "render answer=-100"));
  ASSERT_EQ(1u, run.boxes.size());
  // 3007 characters and the closing null fill the 3008 bytes.
  EXPECT_EQ(3007u, run.boxes[0].size());
  // This start takes 13 + 2029 + 10 = 2052 characters, which leaves 955 for the folder's 2000, so
  // the cut falls after the part compared here.
  EXPECT_EQ(0u, run.boxes[0].find("Cannot find \"" + folder + "\\Mirelanta40PluginSupport.dll\"\nin dir \""));
}

TEST_F(HostProcessTest, LibraryWithoutPluginNewIsRefused) {
  QlRegistrySetup registry;
  registry.Set("", "", VariantFolder("no-new"));
  const HostRun run = Run("init render", empty_);
  // Exactly one failed answer for the one render, and the ASSERT below expects one box with it.
  EXPECT_EQ(1, Count(run.output, "render answer=-100"));
  ASSERT_EQ(1u, run.boxes.size());
  EXPECT_EQ(0u, run.boxes[0].find("\"" + VariantPath("no-new") + "\" without required Function\n\n"));
  // The library was unloaded again.
  EXPECT_TRUE(Has(run.output, "support=none"));
}

}  // namespace
