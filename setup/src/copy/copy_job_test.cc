#include "setup/copy_job.h"

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "base/doserror.h"
#include "base/handles.h"
#include "testing/copy_test_util.h"
#include "setup/build_settings.h"
#include "setup/folder_copy.h"
#include "setup/registry_text.h"

namespace setup_ns {
namespace {

// Keeps the shown texts of a copy.
class TextProgress : public JobProgress {
 public:
  void Step(int32_t, int32_t) override {}
  void Begin(int32_t, int32_t, int32_t) override {}
  bool AbortRequested() override { return false; }
  void ShowText(const T_String& text) override {
    texts.push_back(text.c_str());
    if (on_text) on_text(texts.back());
  }
  void Fraction(double value) override { fractions.push_back(value); }
  std::function<void(const std::string&)> on_text;
  std::vector<std::string> texts;
  std::vector<double> fractions;
};

int Count(const std::vector<std::string>& texts, const std::string& part) {
  int count = 0;
  for (const std::string& text : texts) count += text.find(part) != std::string::npos ? 1 : 0;
  return count;
}

using CopyJobTest = CopyTest;

TEST_F(CopyJobTest, PerFileRule) {
  const int64_t kOld = 1600000000;
  const int64_t kNew = 1700000000;
  struct Case {
    const char* what;
    const char* name;
    uint32_t flags;
    std::string source;       // empty: no source file
    std::string destination;  // empty: no destination file
    int64_t source_time;
    int64_t destination_time;
    bool result;
    bool copied;
    const char* line;
  };
  const Case cases[] = {
      {"equal versions", "a.dll", 2, Versioned("1.2.3"), Versioned("1.2.3"), kNew, kNew, true, true, "Overwrite a.dll"},
      {"newer destination", "a.dll", 2, Versioned("1.2.3"), Versioned("1.3.0"), kNew, kOld, true, false,
       "Skip a.dll - is up to date"},
      {"older destination", "a.dll", 2, Versioned("1.2.3"), Versioned("1.2.2"), kOld, kNew, true, true,
       "Destination V1.2.2"},
      {"source without version", "a.dll", 2, "plain", Versioned("1.0.0"), kNew, kOld, false, false,
       "Missing Version-ID into"},
      {"missing source", "a.dll", 2, "", "", kNew, kOld, false, false, "Missing Source-File"},
      {"no version, date fallback", "a.dll", 19, "plain new", "plain old", kNew, kOld, true, true, "Source"},
      {"png by date, older source", "p.png", 19, Versioned("9.0.0"), Versioned("1.0.0"), kOld, kNew, true, false,
       "- is up to date"},
      {"png without date check", "p.png", 2, Versioned("1.0.0"), Versioned("9.0.0"), kOld, kNew, true, true,
       "Overwrite p.png"},
      {"upper-case PNG has a version", "p.PNG", 19, Versioned("1.0.0"), Versioned("9.0.0"), kNew, kOld, true,
       false, "Skip p.PNG - is up to date"},
      {"never overwrite", "a.txt", 9, "new", "old", kNew, kOld, true, false, "is already exists - skip overwrite"},
      {"never overwrite, new file", "a.txt", 9, "new", "", kNew, kOld, true, true, "Copy a.txt"},
      {"replace only, missing", "a.txt", 83, "new", "", kNew, kOld, true, false, nullptr},
      {"replace only, older", "a.txt", 83, "new", "old", kNew, kOld, true, true, "Overwrite a.txt"},
      {"always", "a.txt", 0, "new", "old", kOld, kNew, true, true, "Overwrite a.txt"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = "case" + std::to_string(index++);
    const std::string source = tree_.Path(folder + "\\src\\" + c.name);
    const std::string destination = tree_.Path(folder + "\\dst\\" + c.name);
    tree_.MakeDir(folder + "\\src");
    if (!c.source.empty()) {
      tree_.Write(folder + "\\src\\" + c.name, c.source);
      IDL_SetFileTime(source.c_str(), c.source_time);
    }
    if (!c.destination.empty()) {
      tree_.Write(folder + "\\dst\\" + c.name, c.destination);
      IDL_SetFileTime(destination.c_str(), c.destination_time);
    }
    SetupJobHolder job = NewCopyJob(*app_, "t", "", "", c.flags, "", 1);
    const size_t before = Protocol().size();
    EXPECT_EQ(c.result, CopyFileWithVersionCheck(*job, source.c_str(), destination.c_str()));
    const std::string lines = Protocol().substr(before);
    if (c.line != nullptr) EXPECT_NE(std::string::npos, lines.find(c.line)) << lines;
    const bool exists = tree_.Exists(folder + "\\dst\\" + c.name);
    const std::string now = exists ? tree_.Read(folder + "\\dst\\" + c.name) : "";
    if (c.copied) {
      EXPECT_EQ(c.source, now);
    } else {
      EXPECT_EQ(c.destination, now);
    }
  }
}

// A file the destination lacks is copied whatever its version says, and its
// version is read on the way: the lines are still the rule's own (a source
// without a version goes by its date), and an attempt that fails (the
// folder is missing) leaves nothing and takes the usual course.
TEST_F(CopyJobTest, NewFilesTakeTheRulesLines) {
  const std::string versioned = Versioned("1.2.3");
  tree_.Write("src\\a.dll", versioned);
  tree_.Write("src\\b.dll", "plain");
  IDL_SetFileTime(tree_.Path("src\\b.dll").c_str(), 1700000000);
  tree_.MakeDir("dst");
  const std::string versioned_lines =
      "Source \"a.dll\" [" + std::to_string(versioned.size()) + " Bytes] V1.2.3 :: x 1.2.3 (1.1.2026)\nCopy a.dll\n";
  struct Case {
    const char* name;
    const char* target;
    std::string lines;
  };
  const Case cases[] = {
      {"a.dll", "dst\\a.dll", versioned_lines},
      {"b.dll", "dst\\b.dll", "Source \"b.dll\" [5 Bytes, 14, Nov 2023 22:13:20]\nCopy b.dll\n"},
      {"a.dll", "missing\\a.dll", versioned_lines + "\nMkDir "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    SetupJobHolder job = NewCopyJob(*app_, "t", "", "", 19, "", 1);
    const size_t before = Protocol().size();
    EXPECT_TRUE(CopyFileWithVersionCheck(*job, tree_.Path(std::string("src\\") + c.name).c_str(),
                                         tree_.Path(c.target).c_str()));
    const std::string lines = Protocol().substr(before);
    EXPECT_EQ(0u, lines.find(c.lines)) << lines;
    EXPECT_EQ(tree_.Read(std::string("src\\") + c.name), tree_.Read(c.target));
  }
}

TEST_F(CopyJobTest, RecordingBitsAndDestinationOnlyJobs) {
  tree_.Write("src\\a.txt", "a");
  tree_.Write("src\\sub\\b.txt", "b");
  const std::string source = tree_.Path("src");
  struct Case {
    uint32_t flags;
    const char* target;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {51, "top51", {"top51"}},
      {0x15, "top21", {"top21", "top21\\a.txt", "top21\\sub\\b.txt"}},
      {19, "top19", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ClearRecords();
    const std::string target = tree_.Path(c.target);
    SetupJobHolder job = NewCopyJob(*app_, "t", source.c_str(), target.c_str(), c.flags, "", 1);
    EXPECT_TRUE(RunJob(*job));
    EXPECT_EQ("b", tree_.Read(std::string(c.target) + "\\sub\\b.txt"));
    std::vector<std::string> expected;
    for (const std::string& record : c.records) expected.push_back(tree_.Path(record));
    EXPECT_EQ(expected, SortedRecords());
  }

  // A dry run names what it would copy and record, and changes nothing.
  ClearRecords();
  SetVariableNumber(kVarDoModify, 0);
  SetupJobHolder dry_copy = NewCopyJob(*app_, "t", source.c_str(), tree_.Path("dry").c_str(), 0x15, "", 1);
  EXPECT_TRUE(RunJob(*dry_copy));
  EXPECT_FALSE(tree_.Exists("dry"));
  EXPECT_TRUE(SortedRecords().empty());
  EXPECT_NE(std::string::npos, Protocol().find("DRY Copy a.txt\n"));
  EXPECT_NE(std::string::npos, Protocol().find("DRY AddUninstall 'copy' <- \"" + tree_.Path("dry\\sub\\b.txt")));

  // Only a destination: made with the tree bit, and in a dry run only named.
  SetupJobHolder dry = NewCopyJob(*app_, "t", "", tree_.Path("made\\deep").c_str(), 1, "", 1);
  EXPECT_TRUE(RunJob(*dry));
  EXPECT_FALSE(tree_.Exists("made"));
  EXPECT_NE(std::string::npos, Protocol().find("DRY MkDir \"" + tree_.Path("made\\deep") + "\""));
  SetVariableNumber(kVarDoModify, 1);
  EXPECT_TRUE(RunJob(*dry));
  EXPECT_TRUE(IDL_GetAttributes(tree_.Path("made\\deep").c_str()) & IDL_ATTR_DIRECTORY);
  SetupJobHolder no_tree = NewCopyJob(*app_, "t", "", tree_.Path("other").c_str(), 0, "", 1);
  EXPECT_FALSE(RunJob(*no_tree));
  EXPECT_FALSE(tree_.Exists("other"));
}

// A file where the destination folder or one of its parents must be: the
// job fails, and the protocol names that file rather than the system's
// word for the failed step (a path not found, a name that exists).
TEST_F(CopyJobTest, AFileInTheWayOfTheDestinationIsNamed) {
  tree_.Write("blocked", "x");
  const struct {
    const char* destination;
  } cases[] = {{"blocked"}, {"blocked\\deep"}, {"blocked\\deep\\deeper"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    const size_t before = Protocol().size();
    SetupJobHolder job = NewCopyJob(*app_, "t", "", tree_.Path(c.destination).c_str(), 1, "", 1);
    EXPECT_FALSE(RunJob(*job));
    const std::string lines = Protocol().substr(before);
    EXPECT_NE(std::string::npos, lines.find(": a file is in the way: \"" + tree_.Path("blocked") + "\"")) << lines;
    EXPECT_EQ(std::string::npos, lines.find("No such file or directory")) << lines;
    EXPECT_EQ("x", tree_.Read("blocked"));
  }
}

// A folder where the file goes is neither up to date nor already there,
// whatever its date: under every rule the copy fails, says so, and leaves
// the folder's own error for the report (and the folder as it was).
TEST_F(CopyJobTest, AFolderWhereTheFileGoesFailsTheCopy) {
  const struct {
    const char* what;
    const char* name;
    uint32_t flags;
    std::string source;
  } cases[] = {
      {"date", "a.avx", 17, "plain"},
      {"version and date, no version", "b.avx", 19, "plain"},
      {"version and date", "c.dll", 19, Versioned("1.0.0")},
      {"version only", "d.dll", 2, Versioned("1.0.0")},
      {"never overwrite", "e.txt", 9, "plain"},
      {"replace only", "f.txt", 83, "plain"},
      {"always", "g.txt", 0, "plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tree_.Write(std::string("src\\") + c.name, c.source);
    IDL_SetFileTime(tree_.Path(std::string("src\\") + c.name).c_str(), 1600000000);
    const std::string destination = tree_.Path(std::string("dst\\") + c.name);
    tree_.MakeDir(std::string("dst\\") + c.name + "\\inside");
    // Newer than the source: by its date alone it would pass.
    IDL_SetFileTime(destination.c_str(), 1700000000);
    SetupJobHolder job = NewCopyJob(*app_, "t", "", "", c.flags, "", 1);
    const size_t before = Protocol().size();
    EXPECT_FALSE(CopyFileWithVersionCheck(*job, tree_.Path(std::string("src\\") + c.name).c_str(),
                                          destination.c_str()));
    EXPECT_EQ(DOSERR_IS_DIRECTORY, IDL_IoErr());
    const std::string lines = Protocol().substr(before);
    EXPECT_NE(std::string::npos, lines.find("Not a file: \"" + destination + "\" is a folder")) << lines;
    EXPECT_EQ(std::string::npos, lines.find("up to date")) << lines;
    EXPECT_EQ(std::string::npos, lines.find("already exists")) << lines;
    EXPECT_TRUE(tree_.Exists(std::string("dst\\") + c.name + "\\inside"));
  }
}

TEST_F(CopyJobTest, TreeCopyPassesAndPatterns) {
  tree_.Write("src\\.hidden", "dot");
  tree_.Write("src\\one.txt", "1111");
  tree_.Write("src\\sub\\two.txt", "22");
  tree_.Write("src\\sub\\skip.bin", "no");
  TextProgress progress;
  SetupJobHolder job = NewCopyJob(*app_, "t", tree_.Path("src").c_str(), tree_.Path("dst").c_str(), 1,
                                  "*.txt;.*", 1);
  ASSERT_TRUE(job->Run(progress));
  // The dot file is copied, but the sizing pass counted only the other two.
  EXPECT_EQ("dot", tree_.Read("dst\\.hidden"));
  EXPECT_EQ("22", tree_.Read("dst\\sub\\two.txt"));
  EXPECT_FALSE(tree_.Exists("dst\\sub\\skip.bin"));
  EXPECT_EQ(1, Count(progress.texts, "\n6 Bytes (2)\n"));
  EXPECT_EQ(0, Count(progress.texts, "Bytes (3)"));
  EXPECT_EQ(3, Count(progress.texts, "files completed"));
  ASSERT_FALSE(progress.fractions.empty());
  // The dot file's bytes were not sized: the bar stops full, not beyond.
  EXPECT_DOUBLE_EQ(1.0, progress.fractions.back());
  EXPECT_NE(std::string::npos, Protocol().find("\nCOPY --> Result: TRUE\n"));

  // Zero bytes in all: text 102 with the total for every file, no bar.
  tree_.Write("empty\\a", "");
  tree_.Write("empty\\b\\c", "");
  TextProgress zero;
  SetupJobHolder zero_job = NewCopyJob(*app_, "t", tree_.Path("empty").c_str(), tree_.Path("zero").c_str(), 1, "", 1);
  ASSERT_TRUE(zero_job->Run(zero));
  EXPECT_EQ(2, Count(zero.texts, "files from 2 completed"));
  EXPECT_TRUE(zero.fractions.empty());
  EXPECT_TRUE(tree_.Exists("zero\\b\\c"));

  // An empty source copies nothing and succeeds; a missing one fails with
  // its error shown.
  tree_.MakeDir("nothing");
  SetupJobHolder empty_job = NewCopyJob(*app_, "t", tree_.Path("nothing").c_str(), tree_.Path("n2").c_str(), 1, "", 1);
  EXPECT_TRUE(RunJob(*empty_job));
  BoxAnswerer answerer(true, BoxAnswerer::OkCancel::kCancel);
  SetupJobHolder missing = NewCopyJob(*app_, "t", tree_.Path("gone").c_str(), tree_.Path("n3").c_str(), 1, "", 1);
  EXPECT_FALSE(RunJob(*missing));
  ASSERT_FALSE(answerer.Texts().empty());
  EXPECT_NE(std::string::npos, answerer.Texts()[0].find(tree_.Path("gone")));
}

TEST_F(CopyJobTest, FileInUseShowsItsTextAndOpensTheHelpPage) {
  // The shell opens addresses with the recorder in place of a browser.
  const std::string log = tree_.Path("opened.txt");
  SetEnvironmentVariableA("URL_RECORDER_LOG", log.c_str());
  const std::string command = std::string("\"") + SETUP_URL_RECORDER_PATH + "\" \"%1\"";
  const std::string schemes[] = {"http", "https"};
  std::vector<std::string> saved;
  for (const std::string& scheme : schemes) {
    const std::string key = "SOFTWARE\\Classes\\" + scheme + "\\shell\\open\\command";
    std::string value;
    ReadWholeString(REGROOT_LOCAL_MACHINE, key.c_str(), nullptr, &value);
    saved.push_back(value);
    IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, key.c_str(), nullptr, command.c_str());
  }

  tree_.Write("src\\held.dll", "new");
  tree_.Write("dst\\held.dll", "old");
  bool result;
  std::vector<std::string> texts;
  {
    T_FileHandle held(CreateFileA(tree_.Path("dst\\held.dll").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.valid());
    BoxAnswerer answerer(true, BoxAnswerer::OkCancel::kCancel);
    SetupJobHolder job = NewCopyJob(*app_, "t", tree_.Path("src").c_str(), tree_.Path("dst").c_str(), 1, "", 1);
    result = RunJob(*job);
    texts = answerer.Texts();
  }
  for (size_t i = 0; i < saved.size(); ++i) {
    const std::string key = "SOFTWARE\\Classes\\" + schemes[i] + "\\shell\\open\\command";
    IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, key.c_str(), nullptr, saved[i].c_str());
  }
  EXPECT_FALSE(result);
  EXPECT_EQ("old", tree_.Read("dst\\held.dll"));
  ASSERT_EQ(2u, texts.size()) << ::testing::PrintToString(texts);  // the error, then the summary
  EXPECT_NE(std::string::npos, texts[0].find("File already in use."));
  EXPECT_EQ(std::string::npos, texts[0].find("Ignore and continue?"));
  EXPECT_NE(std::string::npos, texts[1].find("Routine finished with 1 errors."));
  // The recorder runs on its own; give it a moment to write.
  std::string opened;
  for (int i = 0; i < 100 && opened.find('\n') == std::string::npos; ++i) {
    Sleep(50);
    opened = tree_.Exists("opened.txt") ? tree_.Read("opened.txt") : "";
  }
  EXPECT_NE(std::string::npos, opened.find("/faq/01/error-file-in-use.html")) << opened;
}

TEST_F(CopyJobTest, EveryErrorIsCountedButOnlyThreeAreAsked) {
  for (int i = 0; i < 5; ++i) tree_.Write("src\\file" + std::to_string(i) + ".txt", "x");
  // Each source goes away just before its copy (the copy pass shows the
  // file first): five errors that may be ignored.
  TextProgress progress;
  progress.on_text = [this](const std::string& text) {
    const size_t start = text.find('\n') + 1;
    if (text.find("files completed") == std::string::npos) return;
    DeleteFileA(tree_.Path("src\\" + text.substr(start, text.find('\n', start) - start)).c_str());
  };
  BoxAnswerer answerer(true, BoxAnswerer::OkCancel::kCancel);
  SetupJobHolder job = NewCopyJob(*app_, "t", tree_.Path("src").c_str(), tree_.Path("dst").c_str(), 1, "", 1);
  EXPECT_TRUE(job->Run(progress));
  const std::vector<std::string> texts = answerer.Texts();
  ASSERT_EQ(4u, texts.size()) << ::testing::PrintToString(texts);
  for (int i = 0; i < 3; ++i) EXPECT_NE(std::string::npos, texts[i].find("Ignore and continue?")) << texts[i];
  EXPECT_NE(std::string::npos, texts[3].find("Routine finished with 5 errors.")) << texts[3];
  EXPECT_NE(std::string::npos, Protocol().find("\nCOPY --> Result: TRUE\n"));
}

TEST_F(CopyJobTest, WriteProtectedTargetsAreReplacedAfterOneNotice) {
  tree_.Write("src\\a.txt", "new a");
  tree_.Write("src\\b.txt", "new b");
  tree_.Write("dst\\a.txt", "old a");
  tree_.Write("dst\\b.txt", "old b");
  for (const char* name : {"dst\\a.txt", "dst\\b.txt"}) {
    SetFileAttributesA(tree_.Path(name).c_str(), FILE_ATTRIBUTE_READONLY);
  }
  {
    tree_.Write("probe", "old");
    SetFileAttributesA(tree_.Path("probe").c_str(), FILE_ATTRIBUTE_READONLY);
    const bool writable = IDL_CopyFile(tree_.Path("src\\a.txt").c_str(), tree_.Path("probe").c_str(), 0) >= 0;
    SetFileAttributesA(tree_.Path("probe").c_str(), FILE_ATTRIBUTE_NORMAL);
    // Wine run by root lets anyone write a read-only file.
    if (writable) GTEST_SKIP() << "read-only files can be written here";
  }
  BoxAnswerer answerer;
  SetupJobHolder job = NewCopyJob(*app_, "t", tree_.Path("src").c_str(), tree_.Path("dst").c_str(), 1, "", 1);
  EXPECT_TRUE(RunJob(*job));
  EXPECT_EQ("new a", tree_.Read("dst\\a.txt"));
  EXPECT_EQ("new b", tree_.Read("dst\\b.txt"));
  EXPECT_EQ(1u, answerer.Texts().size());
  const std::string protocol = Protocol();
  EXPECT_NE(protocol.rfind("is write protected"), protocol.find("is write protected"));
}

// The uninstall takes the file the install wrote, not its folder, where
// every run's protocol collects: also when an earlier run (an uninstall's
// protocol) made the folder already.
TEST_F(CopyJobTest, ConfigureFileRecordsTheFileNotItsFolder) {
  SetVariableText(kVarSysUsrAppDataPath, tree_.Path("appdata").c_str(), kCodePageSystem);
  SetVariableText(kVarProductFolderName, "prod-1", kCodePageSystem);
  const std::string file = tree_.Path("appdata\\Korval\\prod-1\\.configure");
  EXPECT_TRUE(MakeConfigureFile(*app_));
  EXPECT_EQ("@", tree_.Read("appdata\\Korval\\prod-1\\.configure"));
  EXPECT_EQ(file, Records());
  ClearRecords();
  tree_.Write("appdata\\Korval\\prod-1\\mirelanta-protocol.txt", "earlier runs");
  EXPECT_TRUE(MakeConfigureFile(*app_));
  EXPECT_EQ("@", tree_.Read("appdata\\Korval\\prod-1\\.configure"));
  EXPECT_EQ(file, Records());
}

// Every file below a folder with its bytes, by relative path, in name order.
void ListTree(const std::string& root, const std::string& relative, std::vector<std::string>* out) {
  WIN32_FIND_DATAA entry;
  const std::string folder = relative.empty() ? root : root + "\\" + relative;
  T_FindHandle search(FindFirstFileA((folder + "\\*").c_str(), &entry));
  if (!search.valid()) return;
  std::vector<std::pair<std::string, bool>> names;
  do {
    const std::string name = entry.cFileName;
    if (name != "." && name != "..") names.emplace_back(name, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileA(search.get(), &entry));
  std::sort(names.begin(), names.end());
  for (const auto& [name, folder_entry] : names) {
    const std::string path = relative.empty() ? name : relative + "\\" + name;
    if (folder_entry) {
      out->push_back(path + "\\");
      ListTree(root, path, out);
      continue;
    }
    std::string bytes;
    T_Stream file(fopen((root + "\\" + path).c_str(), "rb"));
    for (int c; file.get() != nullptr && (c = fgetc(file.get())) != EOF;) bytes += static_cast<char>(c);
    out->push_back(path + "=" + bytes);
  }
}

// The text with every occurrence of `from` replaced and the protocol's time
// stamps taken out (a run may cross a minute).
std::string Normalised(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  static const std::regex stamp("[A-Z][a-z]+day \\d\\d-[A-Z][a-z][a-z]-\\d{4} \\d\\d:\\d\\d");
  return std::regex_replace(text, stamp, "<time>");
}

// An unattended run skips the sizing pass, which only feeds the progress
// shown: random trees copied once with a progress that shows nothing and
// once with one that shows, each into a destination of its own that holds
// the same earlier files, must give the same files, protocol lines, records
// and result, copy after copy.
TEST_F(CopyJobTest, UnattendedCopyMatchesTheShownOne) {
  unsigned state = 73;
  const auto next = [&state](unsigned range) {
    state = state * 1103515245u + 12345u;
    return ((state >> 16) & 0x7FFF) % range;
  };
  const char* const names[] = {"a.txt", "b.dll", ".dot", "c.bin", "d.txt", "e.png"};
  const char* const patterns[] = {"", "*.txt;.*", "*.dll"};
  const uint32_t flag_sets[] = {kCopyTree | kCopyRecord, kCopyTree | kCopyRecord | kCopyVersionCheck | kCopyDateCheck,
                                kCopyTree | kCopyNeverOverwrite | kCopyRecordFirst, kCopyTree | kCopyDateCheck};
  size_t shown_texts = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const std::string source = "src" + std::to_string(round);
    const int files = 1 + static_cast<int>(next(12));
    for (int i = 0; i < files; ++i) {
      std::string folder;
      for (unsigned depth = next(3); depth > 0; --depth) folder += "f" + std::to_string(next(3)) + "\\";
      const std::string name = names[next(6)];
      const std::string bytes = next(2) ? Versioned("1." + std::to_string(next(4)) + ".0") : std::string(next(300), 'x');
      tree_.Write(source + "\\" + folder + name, bytes);
      // Some files stand at both destinations already.
      if (next(3) == 0) {
        const std::string bytes_there(next(50) + 1, 'o');
        for (const char* side : {"quiet", "shown"}) {
          const std::string path = tree_.Write(side + std::to_string(round) + "\\" + folder + name, bytes_there);
          IDL_SetFileTime(path.c_str(), 1600000000 + round);
        }
      }
    }
    if (round == 5) tree_.MakeDir(source + "\\empty");
    const char* pattern = patterns[next(3)];
    const uint32_t flags = flag_sets[next(4)];
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass);
      std::string lines[2];
      std::vector<std::string> records[2];
      std::vector<std::string> trees[2];
      bool results[2];
      for (int side = 0; side < 2; ++side) {
        const std::string target = tree_.Path((side == 0 ? "quiet" : "shown") + std::to_string(round));
        ClearRecords();
        const size_t before = Protocol().size();
        SetupJobHolder job = NewCopyJob(*app_, "t", tree_.Path(source).c_str(), target.c_str(), flags, pattern, 1);
        if (side == 0) {
          results[side] = RunJob(*job);
        } else {
          TextProgress progress;
          results[side] = job->Run(progress);
          shown_texts += progress.texts.size();
        }
        lines[side] = Normalised(Protocol().substr(before), target, "<dst>");
        for (const std::string& record : SortedRecords()) records[side].push_back(Normalised(record, target, "<dst>"));
        ListTree(target, "", &trees[side]);
      }
      EXPECT_EQ(results[0], results[1]);
      EXPECT_EQ(lines[0], lines[1]);
      EXPECT_EQ(records[0], records[1]);
      EXPECT_EQ(trees[0], trees[1]);
    }
  }
  // The shown side did show: sizing and copying texts.
  EXPECT_GT(shown_texts, 0u);
}

}  // namespace
}  // namespace setup_ns
