#include "setup/undo_records.h"

#include <string>

#include "testing/copy_test_util.h"
#include "setup/copy_job.h"

namespace setup_ns {
namespace {

class UndoRecordsTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    SetVariableText(kVarDstEnterAppPath, tree_.Path("install dir").c_str(), kCodePageSystem);
    SetVariableNumber(kVarKeepUndo, 1);  // ENABLEUNDO
  }
  // Copies `source` over `target` with a one-file job keeping undo records.
  bool Install(const std::string& source, const std::string& target, uint32_t flags = 0x4006) {
    SetupJobHolder job = NewCopyJob(*app_, "t", tree_.Path(source).c_str(), tree_.Path(target).c_str(), flags, "", 1);
    return RunJob(*job);
  }
};

TEST_F(UndoRecordsTest, RecordFolderNames) {
  EXPECT_EQ(tree_.Path("install dir\\uii"), GetUndoFolder(*app_));
  EXPECT_EQ(tree_.Path("install dir\\uii\\C--Prog-x.dll"), UndoRecordFolder(*app_, "C:\\Prog/x.dll"));
  EXPECT_EQ("", UndoRecordFolder(*app_, ""));
  SetVariableText(kVarDstEnterAppPath, nullptr, kCodePageSystem);
  EXPECT_EQ("", GetUndoFolder(*app_));
  EXPECT_FALSE(RestoreKeptVersions(*app_));
}

TEST_F(UndoRecordsTest, KeepsTheFirstVersionAndRestoresIt) {
  const std::string original = Versioned("1.0.0");
  tree_.Write("v2\\x.dll", Versioned("2.0.0"));
  tree_.Write("v3\\x.dll", Versioned("3.0.0"));
  tree_.Write("plain\\x.dll", "no version");
  tree_.Write("some folder\\x.dll", original);
  const std::string target = tree_.Path("some folder\\x.dll");

  ASSERT_TRUE(Install("v2\\x.dll", "some folder\\x.dll"));
  ASSERT_TRUE(Install("v3\\x.dll", "some folder\\x.dll"));
  EXPECT_EQ(Versioned("3.0.0"), tree_.Read("some folder\\x.dll"));
  const std::string record = UndoRecordFolder(*app_, target.c_str());
  const std::string record_relative = record.substr(tree_.root().size() + 1);
  EXPECT_EQ("OVER=1 OREV=0 OREL=0\nNVER=3 NREV=0 NREL=0\nFILE=\"" + target + "\"\n",
            tree_.Read(record_relative + "\\ops.txt"));
  EXPECT_EQ(original, tree_.Read(record_relative + "\\file"));
  const std::string protocol = Protocol();
  EXPECT_NE(std::string::npos, protocol.find("New UndoRecord: "));
  EXPECT_NE(std::string::npos, protocol.find("Update UndoRecord: "));
  // The replaced file has its undo record in place of an uninstall entry.
  EXPECT_EQ("<unset>", Records());

  VersionRecord read;
  read.old_build = 77;
  ASSERT_TRUE(ReadVersionFile((record + "\\ops.txt").c_str(), &read));
  EXPECT_EQ(1, read.old_version);
  EXPECT_EQ(3, read.new_version);
  EXPECT_EQ(0, read.old_build);
  EXPECT_EQ(target, read.file);
  tree_.Write("partial.txt", "NVER=4\n");
  VersionRecord partial;
  partial.old_version = 9;
  ASSERT_TRUE(ReadVersionFile(tree_.Path("partial.txt").c_str(), &partial));
  EXPECT_EQ(9, partial.old_version);
  EXPECT_EQ(4, partial.new_version);
  EXPECT_FALSE(ReadVersionFile("", &partial));

  // A dry uninstall only names the file; the real one puts 1.0.0 back.
  SetVariableNumber(kVarDoModify, 0);
  EXPECT_TRUE(RestoreKeptVersions(*app_));
  EXPECT_NE(std::string::npos, Protocol().find("Skip Restore file \"" + target + "\""));
  EXPECT_EQ(Versioned("3.0.0"), tree_.Read("some folder\\x.dll"));
  SetVariableNumber(kVarDoModify, 1);
  EXPECT_TRUE(RestoreKeptVersions(*app_));
  EXPECT_EQ(original, tree_.Read("some folder\\x.dll"));

  // Replaced by other means: the record stays as it is.
  tree_.Write("some folder\\x.dll", Versioned("5.0.0"));
  ASSERT_TRUE(Install("v2\\x.dll", "some folder\\x.dll", 0x4004));
  EXPECT_NE(std::string::npos, Protocol().find("Ignore UndoRecord: "));
  EXPECT_EQ("OVER=1 OREV=0 OREL=0\nNVER=3 NREV=0 NREL=0\nFILE=\"" + target + "\"\n",
            tree_.Read(record_relative + "\\ops.txt"));

  // A file without a version is never kept, and is recorded for removal.
  ASSERT_TRUE(Install("plain\\x.dll", "other\\x.dll", 0x4004));
  ASSERT_TRUE(Install("v2\\x.dll", "other\\x.dll", 0x4004));
  EXPECT_FALSE(tree_.Exists("install dir\\uii\\" +
                            UndoRecordFolder(*app_, tree_.Path("other\\x.dll").c_str()).substr(
                                GetUndoFolder(*app_).size() + 1)));
  EXPECT_EQ(tree_.Path("other\\x.dll"), Records());
}

TEST_F(UndoRecordsTest, AKeptFileDoesNotStopTheJobRecording) {
  // A host-style job: tree, record, date check, undo.
  tree_.Write("src\\a.dll", Versioned("2.0.0"));
  tree_.Write("src\\b.dll", "b");
  tree_.Write("src\\c.dll", "c");
  tree_.Write("host\\a.dll", Versioned("1.0.0"));
  IDL_SetFileTime(tree_.Path("host\\a.dll").c_str(), 1600000000);
  for (const char* name : {"src\\a.dll", "src\\b.dll", "src\\c.dll"}) {
    IDL_SetFileTime(tree_.Path(name).c_str(), 1700000000);
  }
  SetupJobHolder job = NewCopyJob(*app_, "t", tree_.Path("src").c_str(), tree_.Path("host").c_str(), 0x4015, "", 1);
  const std::vector<std::string> expected = {tree_.Path("host\\b.dll"), tree_.Path("host\\c.dll")};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ClearRecords();
    if (run == 1) {
      // The processing page runs a failed list again: the files are newer
      // once more.
      for (const char* name : {"src\\a.dll", "src\\b.dll", "src\\c.dll"}) {
        IDL_SetFileTime(tree_.Path(name).c_str(), 1800000000);
      }
    }
    ASSERT_TRUE(RunJob(*job));
    EXPECT_EQ(expected, SortedRecords());
  }
  EXPECT_TRUE(tree_.Exists("install dir\\uii\\" + UndoRecordFolder(*app_, tree_.Path("host\\a.dll").c_str())
                                                       .substr(GetUndoFolder(*app_).size() + 1) +
                           "\\file"));
}

// Records the uninstall did not make: the kept file goes back only onto a
// path the product key names as replaced, from the record folder of that
// path, in an undo folder only administrators can change.
TEST_F(UndoRecordsTest, RestoresOnlyWhatThisInstallReplaced) {
  tree_.Write("victim\\keep.txt", "victim");
  const std::string victim = tree_.Path("victim\\keep.txt");
  const auto plant = [this](const std::string& folder, const std::string& path) {
    tree_.Write("install dir\\uii\\" + folder + "\\file", "planted");
    tree_.Write("install dir\\uii\\" + folder + "\\ops.txt", "FILE=\"" + path + "\"\n");
  };
  const auto record_name = [this](const std::string& path) {
    return UndoRecordFolder(*app_, path.c_str()).substr(GetUndoFolder(*app_).size() + 1);
  };

  // An install without undo: the folder is not read at all.
  plant("x", victim);
  plant(record_name(victim), victim);
  EXPECT_TRUE(RestoreKeptVersions(*app_));
  EXPECT_EQ("victim", tree_.Read("victim\\keep.txt"));
  EXPECT_EQ(std::string::npos, Protocol().find("Restore file"));
  IDL_DeleteAll(tree_.Path("install dir\\uii").c_str());

  // A real record beside planted ones: under another name, under the name
  // of the victim's path, and one naming the replaced path from a folder
  // of another path's name.
  tree_.Write("v2\\x.dll", Versioned("2.0.0"));
  tree_.Write("some folder\\x.dll", Versioned("1.0.0"));
  const std::string target = tree_.Path("some folder\\x.dll");
  ASSERT_TRUE(Install("v2\\x.dll", "some folder\\x.dll"));
  plant("x", victim);
  plant(record_name(victim), victim);
  plant("C--elsewhere-x.dll", target);
  EXPECT_TRUE(RestoreKeptVersions(*app_));
  EXPECT_EQ("victim", tree_.Read("victim\\keep.txt"));
  EXPECT_EQ(Versioned("1.0.0"), tree_.Read("some folder\\x.dll"));
  const std::string protocol = Protocol();
  EXPECT_NE(std::string::npos,
            protocol.find("Uninstall record 'undo' refused, it lies outside the product: \"" + victim + "\"\n"));
  EXPECT_NE(std::string::npos,
            protocol.find("Uninstall record 'undo' refused, it lies outside the product: \"" + target + "\"\n"));

  // The undo folder replaced by one that others can write: nothing of it
  // is trusted.
  IDL_DeleteAll(tree_.Path("install dir\\uii").c_str());
  tree_.Write("some folder\\x.dll", Versioned("2.0.0"));
  plant(record_name(target), target);
  EXPECT_TRUE(RestoreKeptVersions(*app_));
  EXPECT_EQ(Versioned("2.0.0"), tree_.Read("some folder\\x.dll"));
}

}  // namespace
}  // namespace setup_ns
