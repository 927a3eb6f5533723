// Directory iterators: patterns, entry data, errors.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "base/doserror.h"
#include "scandir_test_util.h"

using scandir_ns::IDC_ScanDirInterface;
using scandir_ns::ScanDirHolder;

namespace {

// Runs the directory iterator over the small tree the fixture builds on disk. A test makes an
// iterator through the factory, calls First to land on an entry, and then reads entry data or
// moves on with Next. Errors arrive as thrown values, which ThrownValue turns into numbers: 3 for
// a buffer that is too small, 5 for entry data that cannot be had. Tests that need one known entry
// choose patterns that leave just that one, so the order of the listing does not matter.
TEST_F(ScanTreeTest, PatternListsFilterFilesAndDirectoriesSeparately) {
  struct Case {
    const char* file_patterns;
    const char* dir_patterns;
    // Null and "" both mean no filter. In "*.dat;a.*" with "e*", c.dat passes by the first pattern
    // and a.txt by the second, b.TXT by neither, and of the directories just empty is left. The
    // directory sub2.txt is judged by the directory list, so "*.txt" and "*.dat" have no say over
    // it.
    std::set<std::string> expected;
  } cases[] = {
      {nullptr, nullptr, {"a.txt", "b.TXT", "c.dat", "sub1\\", "sub2.txt\\", "empty\\"}},
      {"*.txt", "", {"a.txt", "b.TXT", "sub1\\", "sub2.txt\\", "empty\\"}},
      {"", "sub*", {"a.txt", "b.TXT", "c.dat", "sub1\\", "sub2.txt\\"}},
      {"*.dat;a.*", "e*", {"a.txt", "c.dat", "empty\\"}},
      {"*.none", "*.none", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file_patterns ? c.file_patterns : "(null)") + " / " +
                 (c.dir_patterns ? c.dir_patterns : "(null)"));
    ScanDirHolder iterator;
    scandir_ns::NewScanDirPatterns(iterator, root_.c_str(), c.file_patterns, c.dir_patterns);
    ASSERT_TRUE(iterator);
    EXPECT_EQ(c.expected, Entries(*iterator));
    // Once exhausted, Next stays false.
    EXPECT_FALSE(iterator->Next());
  }
}

// Forward slashes, a doubled separator and a trailing one all go in; DirPath must answer
// backslashes with a single one at the end, and FullPath must not add a second before the name.
TEST_F(ScanTreeTest, PathsAreCanonicalAndJoined) {
  std::string slashed = root_;
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  ScanDirHolder iterator;
  // "d.*" leaves out e.log, so First lands on d.txt.
  scandir_ns::NewScanDirPatterns(iterator, (slashed + "//sub1/").c_str(), "d.*", nullptr);
  ASSERT_TRUE(iterator->First());

  char buffer[2048];
  iterator->DirPath(buffer, sizeof(buffer));
  EXPECT_EQ(Path("sub1\\"), buffer);
  EXPECT_EQ(Path("sub1\\d.txt"), iterator->FullPath(buffer, sizeof(buffer)));
  iterator->Name(buffer, sizeof(buffer));
  EXPECT_STREQ("d.txt", buffer);
}

TEST_F(ScanTreeTest, BuffersThatAreTooSmallThrow3) {
  ScanDirHolder iterator;
  // No directory of the tree matches "-", so a.txt is the sole entry wanted.
  scandir_ns::NewScanDirPatterns(iterator, root_.c_str(), "a.txt", "-");
  ASSERT_TRUE(iterator->First());
  char buffer[2048];

  // "a.txt" needs 6 characters with its terminator.
  EXPECT_EQ(3, ThrownValue([&] { iterator->Name(buffer, 5); }));
  EXPECT_EQ(0, ThrownValue([&] { iterator->Name(buffer, 6); }));
  // The length without its terminator is one character short; one more is exactly enough.
  EXPECT_EQ(3, ThrownValue([&] { iterator->DirPath(buffer, root_.size()); }));
  EXPECT_EQ(0, ThrownValue([&] { iterator->DirPath(buffer, root_.size() + 1); }));
  const size_t full = Path("a.txt").size();
  EXPECT_EQ(3, ThrownValue([&] { iterator->FullPath(buffer, full); }));
  EXPECT_EQ(0, ThrownValue([&] { iterator->FullPath(buffer, full + 1); }));
  // Size 0 is refused before BuildFullPath computes size - 1, which would wrap around.
  EXPECT_EQ(3, ThrownValue([&] { iterator->FullPath(buffer, 0); }));
}

TEST_F(ScanTreeTest, EntryDataAndItsErrors) {
  ASSERT_TRUE(SetFileAttributesA(Path("b.TXT").c_str(),
                                 FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  ScanDirHolder iterator;
  scandir_ns::NewScanDirPatterns(iterator, root_.c_str(), "a.txt;b.TXT", "sub1");
  std::map<std::string, int32_t> attributes;
  for (bool more = iterator->First(); more; more = iterator->Next()) {
    char name[256];
    iterator->Name(name, sizeof(name));
    // Kept by name and compared after the loop, since the listing may deliver the three entries in
    // any order.
    attributes[name] = iterator->Attributes();
    if (strcmp(name, "a.txt") == 0) {
      EXPECT_EQ(5u, iterator->Size());
      EXPECT_EQ(5u, ScanDir_FileSize(iterator.Get()));
      int64_t seconds = 0;
      ASSERT_TRUE(IDL_FileTime(Path("a.txt").c_str(), &seconds));
      EXPECT_EQ(static_cast<double>(seconds), iterator->Time());
      // A file has no sub-directory.
      ScanDirHolder sub;
      // OpenSubdir checks the directory attribute before it calls the factory, so the throw leaves
      // the holder empty.
      EXPECT_EQ(5, ThrownValue([&] { iterator->OpenSubdir(sub); }));
      EXPECT_FALSE(sub);
    }
    if (strcmp(name, "sub1") == 0) {
      // A directory has no size; it has a time.
      EXPECT_EQ(5, ThrownValue([&] { iterator->Size(); }));
      EXPECT_EQ(0, ThrownValue([&] { iterator->Time(); }));
    }
  }
  // Windows refuses to delete a read-only file, so the attribute is taken off again before the
  // tree goes away.
  SetFileAttributesA(Path("b.TXT").c_str(), FILE_ATTRIBUTE_NORMAL);

  // Read-only archive file: 256 only; writable directory: 512 + 1.
  EXPECT_EQ(256, attributes["b.TXT"]);
  EXPECT_EQ(513, attributes["sub1"]);
  // Just the writable bit is compared; the archive bit of a.txt is left open.
  EXPECT_EQ(512, attributes["a.txt"] & 512);
}

TEST_F(ScanTreeTest, EntryDataIsReadOncePerEntry) {
  ScanDirHolder iterator;
  scandir_ns::NewScanDirPatterns(iterator, root_.c_str(), "a.txt", "-");
  ASSERT_TRUE(iterator->First());
  EXPECT_EQ(5u, iterator->Size());
  const int32_t attributes = iterator->Attributes();
  // The file grows from 5 to 11 bytes and turns read-only while the iterator stands on it. Size
  // must still answer from the listing and Attributes from the value kept at its first call; a
  // fresh read would lack the writable bit.
  MakeFile("a.txt", "longer text");
  ASSERT_TRUE(SetFileAttributesA(Path("a.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(5u, iterator->Size());
  EXPECT_EQ(attributes, iterator->Attributes());
  SetFileAttributesA(Path("a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);

  // A new walk reads afresh.
  ASSERT_TRUE(iterator->First());
  // First lists the directory again and drops the kept attributes and time, so the 11 bytes of
  // "longer text" show up.
  EXPECT_EQ(11u, iterator->Size());
}

// The size comes with the listing; what is read from the file itself is
// gone with it.
TEST_F(ScanTreeTest, EntriesThatVanishThrow5) {
  ScanDirHolder iterator;
  scandir_ns::NewScanDirPatterns(iterator, root_.c_str(), "c.dat", "-");
  ASSERT_TRUE(iterator->First());
  const uint64_t listed = iterator->Size();
  ASSERT_TRUE(DeleteFileA(Path("c.dat").c_str()));
  EXPECT_EQ(listed, iterator->Size());
  // Neither Time nor Attributes may be called before the deletion: a value kept from an earlier
  // call would be answered instead of the throw.
  EXPECT_EQ(5, ThrownValue([&] { iterator->Time(); }));
  EXPECT_EQ(5, ThrownValue([&] { iterator->Attributes(); }));
}

TEST_F(ScanTreeTest, SubdirectoryKeepsBothPatternLists) {
  ScanDirHolder iterator;
  // No file in the root matches "*.log", so the first entry is the directory sub1. Below it, e.log
  // alone may appear; d.txt would show that the file patterns were lost on the way down.
  scandir_ns::NewScanDirPatterns(iterator, root_.c_str(), "*.log", "sub1");
  ASSERT_TRUE(iterator->First());
  ASSERT_TRUE(iterator->IsDirectory());
  ScanDirHolder sub;
  iterator->OpenSubdir(sub);
  ASSERT_TRUE(sub);
  EXPECT_EQ(std::set<std::string>{"e.log"}, Entries(*sub));
}

// The factory hands out an iterator even for a path that cannot be scanned; the failure shows when
// First returns false.
TEST_F(ScanTreeTest, DirectoriesThatCannotBeScanned) {
  ScanDirHolder missing;
  scandir_ns::NewScanDir(missing, Path("missing").c_str());
  EXPECT_FALSE(missing->First());
  EXPECT_EQ(DOSERR_NOT_FOUND, IDL_IoErr());
  EXPECT_FALSE(missing->Next());

  ScanDirHolder empty;
  scandir_ns::NewScanDir(empty, Path("empty").c_str());
  EXPECT_FALSE(empty->First());

  // A path longer than a canonical path may be is never walked (in particular
  // not as the current folder).
  ScanDirHolder too_long;
  scandir_ns::NewScanDir(too_long, (root_ + "\\" + std::string(2100, 'x')).c_str());
  ASSERT_TRUE(too_long);
  EXPECT_FALSE(too_long->First());
  char buffer[8];
  // Eight characters are enough because the path was never stored, which leaves an empty text.
  too_long->DirPath(buffer, sizeof(buffer));
  EXPECT_STREQ("", buffer);

  ScanDirHolder none;
  scandir_ns::NewScanDir(none, nullptr);
  EXPECT_FALSE(none->First());
}

TEST_F(ScanTreeTest, IteratorsCannotBeCloned) {
  ScanDirHolder iterator;
  scandir_ns::NewScanDir(iterator, root_.c_str());
  ScanDirHolder copy;
  // The target holds a live iterator beforehand, so finding it empty shows that Clone released it.
  scandir_ns::NewScanDir(copy, root_.c_str());
  iterator->Clone(copy);
  EXPECT_FALSE(copy);
  EXPECT_FALSE(iterator->IsReserved());
}

}  // namespace
