/*
 * Runs the attribute, size, time and folder calls against real files in a TestTree and compares
 * the results with values set through Win32 directly or through the matching setter. Failing calls
 * are followed by a look at the recorded error or at the outputs, which must be zeroed. Time tests
 * depend on local time: the helper converts local units to UTC before storing them, and the code
 * under test converts them back.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "base/doserror.h"
#include "base/files.h"
#include "base/testing/test_tree.h"
#include "base/handles.h"

namespace {

constexpr int64_t kFileTimeOf1970 = 116444736000000000LL;

// Sets a file's last-write time to local 100-nanosecond units since 1970.
void SetLocalUnits(const std::string& path, int64_t units) {
  ULARGE_INTEGER value;
  value.QuadPart = static_cast<uint64_t>(units + kFileTimeOf1970);
  FILETIME local = {value.LowPart, value.HighPart};
  FILETIME utc;
  LocalFileTimeToFileTime(&local, &utc);
  T_FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                nullptr));
  // A failed ASSERT leaves only this helper; the calling test would go on with the old time.
  ASSERT_TRUE(file.valid());
  ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &utc));
}

TEST(FileInfo, AttributeWordFollowsTheWin32Flags) {
  TestTree tree;
  const std::string file = tree.Write("f.txt", "x");
  // Wine reports every file as archived, so the archive bit is compared
  // only where it was set.
  struct Case {
    DWORD win32;
    int32_t word;
    // The bits of the word that take part in the comparison; ~0 compares the whole word.
    int32_t compared;
  };
  const Case cases[] = {
      {FILE_ATTRIBUTE_NORMAL, 0x010, ~0x002},
      {FILE_ATTRIBUTE_ARCHIVE, 0x012, ~0},
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, 0x020, ~0x002},
      {FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, 0x092, ~0},
  };
  // SetFileAttributesA replaces the whole set, so no row inherits flags from the one before.
  for (const Case& c : cases) {
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), c.win32));
    EXPECT_EQ(c.word, IDL_GetAttributes(file.c_str()) & c.compared) << c.win32;
  }
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  // A folder must show the directory bit 0x001 and the writable bit 0x010; its other bits are left
  // open.
  EXPECT_EQ(0x011, IDL_GetAttributes(tree.root().c_str()) & 0x011);

  EXPECT_EQ(-1, IDL_GetAttributes(tree.Path("missing").c_str()));
  EXPECT_EQ(2, IDL_IoErr());
  EXPECT_EQ(uint32_t{ERROR_FILE_NOT_FOUND}, IDL_LastWin32Error());
}

TEST(FileInfo, SetAttributesChangesOnlyTheMaskedBits) {
  TestTree tree;
  const std::string file = tree.Write("f.txt", "x");
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

  // Offline can never be changed; the rest stays.
  EXPECT_TRUE(IDL_SetAttributes(file.c_str(), 0x40, 0x40));
  // (Wine reports every file as archived and keeps no temporary flag.)
  const int32_t compared = ~(IDL_ATTR_ARCHIVE | IDL_ATTR_TEMPORARY);
  // The offline bit 0x40 is dropped from mask and values alike, so the call succeeds with nothing
  // to change and the hidden, read-only state 0x020 remains.
  EXPECT_EQ(0x020, IDL_GetAttributes(file.c_str()) & compared);

  // Writable and visible.
  EXPECT_TRUE(IDL_SetAttributes(file.c_str(), 0x30, 0x10));
  // Both masked bits take their state from the values: 0x020 is cleared and 0x010 is set.
  EXPECT_EQ(0x010, IDL_GetAttributes(file.c_str()) & compared);

  // The mask covers 0x100, 0x080, 0x010 and 0x002. The values leave out 0x010, so the file turns
  // read-only while the other three are requested.
  EXPECT_TRUE(IDL_SetAttributes(file.c_str(), 0x192, 0x182));
  EXPECT_EQ(0x082, IDL_GetAttributes(file.c_str()) & ~IDL_ATTR_TEMPORARY);
  // With values of 0 the masked bits are all cleared. Only 0x002 lies outside the mask, and the
  // comparison ignores it.
  EXPECT_TRUE(IDL_SetAttributes(file.c_str(), 0x1B0, 0x000));
  EXPECT_EQ(0x000, IDL_GetAttributes(file.c_str()) & compared);
  // Makes the file writable again, since Windows refuses to delete a read-only file.
  EXPECT_TRUE(IDL_SetAttributes(file.c_str(), 0x10, 0x10));

  EXPECT_FALSE(IDL_SetAttributes(tree.Path("missing").c_str(), 0x10, 0x10));
  EXPECT_EQ(2, IDL_IoErr());
}

TEST(FileInfo, SizeOfFilesOnly) {
  TestTree tree;
  // The 99 is there to be overwritten; a failing call must leave 0 rather than the old value.
  uint64_t size = 99;
  EXPECT_TRUE(IDL_FileSize(tree.Write("a", std::string(70000, 'a')).c_str(), &size));
  EXPECT_EQ(70000u, size);
  EXPECT_TRUE(IDL_FileSize(tree.Write("empty", "").c_str(), &size));
  EXPECT_EQ(0u, size);

  size = 99;
  EXPECT_FALSE(IDL_FileSize(tree.Path("missing").c_str(), &size));
  EXPECT_EQ(0u, size);
  size = 99;
  // A folder exists but has no size to report, so the call answers false.
  EXPECT_FALSE(IDL_FileSize(tree.root().c_str(), &size));
  EXPECT_EQ(0u, size);
}

TEST(FileInfo, TimeInLocalSecondsRoundedToNearest) {
  TestTree tree;
  const std::string file = tree.Write("t.txt", "x");
  const int64_t base = 1300000000LL;  // local seconds since 1970
  struct Case {
    int64_t units_past;  // 100-ns units behind `base`
    int64_t seconds;
  };
  // The two middle rows lie on either side of the half second, one unit apart.
  const Case cases[] = {
      {0, base}, {4999999, base}, {5000000, base + 1}, {9999999, base + 1},
  };
  for (const Case& c : cases) {
    SetLocalUnits(file, base * 10000000 + c.units_past);
    int64_t seconds = 0;
    EXPECT_TRUE(IDL_FileTime(file.c_str(), &seconds));
    EXPECT_EQ(c.seconds, seconds) << c.units_past;
    // The same rounding where size and time come from one look.
    uint64_t size = 0;
    seconds = 0;
    EXPECT_TRUE(IDL_FileSizeAndTime(file.c_str(), &size, &seconds));
    EXPECT_EQ(c.seconds, seconds) << c.units_past;
    EXPECT_EQ(1u, size);
  }
  // Wildcards: the first match counts.
  int64_t seconds = 0;
  // The file still carries the time of the last row, 9999999 units past the base, which rounds up
  // to base + 1.
  EXPECT_TRUE(IDL_FileTime(tree.Path("t.*").c_str(), &seconds));
  EXPECT_EQ(base + 1, seconds);

  seconds = 5;
  EXPECT_FALSE(IDL_FileTime(tree.Path("missing").c_str(), &seconds));
  EXPECT_EQ(0, seconds);
  EXPECT_EQ(2, IDL_IoErr());
  uint64_t size = 5;
  seconds = 5;
  EXPECT_FALSE(IDL_FileSizeAndTime(tree.Path("missing").c_str(), &size, &seconds));
  EXPECT_EQ(0u, size);
  EXPECT_EQ(0, seconds);
  EXPECT_EQ(2, IDL_IoErr());
  // A folder has a time but no size, and says it is one; a file says not.
  bool is_directory = false;
  // The optional fourth argument is given only here; the calls above rely on leaving it out.
  EXPECT_TRUE(IDL_FileSizeAndTime(tree.root().c_str(), &size, &seconds, &is_directory));
  EXPECT_EQ(0u, size);
  EXPECT_TRUE(is_directory);
  EXPECT_TRUE(IDL_FileSizeAndTime(file.c_str(), &size, &seconds, &is_directory));
  EXPECT_FALSE(is_directory);
}

TEST(FileInfo, SetFileTimeRoundTrips) {
  TestTree tree;
  const std::string file = tree.Write("t.txt", "x");
  // Whole seconds come back unchanged, because the half second added when reading is cut off again
  // by the division.
  for (int64_t seconds : {946684800LL, 1300000001LL, 1700000000LL}) {
    EXPECT_TRUE(IDL_SetFileTime(file.c_str(), seconds));
    int64_t read = 0;
    EXPECT_TRUE(IDL_FileTime(file.c_str(), &read));
    EXPECT_EQ(seconds, read);
  }
  EXPECT_FALSE(IDL_SetFileTime(tree.Path("missing").c_str(), 1300000000LL));
  EXPECT_EQ(2, IDL_IoErr());
}

TEST(FileInfo, MakeAndRemoveDir) {
  TestTree tree;
  const std::string dir = tree.Path("d");
  EXPECT_EQ(1, IDL_MakeDir(dir.c_str()));
  EXPECT_EQ(0, IDL_MakeDir(dir.c_str()));
  // The error is recorded even though 0 is not the failure result of IDL_MakeDir.
  EXPECT_EQ(203, IDL_IoErr());
  EXPECT_EQ(uint32_t{ERROR_ALREADY_EXISTS}, IDL_LastWin32Error());
  // The parent folder is missing, and only the last component of a path is ever created.
  EXPECT_EQ(-1, IDL_MakeDir(tree.Path("no\\such").c_str()));
  EXPECT_EQ(2, IDL_IoErr());

  tree.Write("d\\f", "x");
  // The folder holds a file, so it must survive this call and can go only after the file is
  // deleted.
  EXPECT_EQ(-1, IDL_RemoveDir(dir.c_str()));
  EXPECT_NE(0, IDL_IoErr());
  DeleteFileA(tree.Path("d\\f").c_str());
  EXPECT_EQ(0, IDL_RemoveDir(dir.c_str()));
  EXPECT_FALSE(tree.Exists("d"));
  EXPECT_EQ(-1, IDL_RemoveDir(dir.c_str()));
  EXPECT_EQ(2, IDL_IoErr());
}

}  // namespace
