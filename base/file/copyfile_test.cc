#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/doserror.h"
#include "base/files.h"
#include "base/testing/program_bytes.h"
#include "base/testing/test_tree.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/version.h"

namespace {

constexpr size_t kBlock = 1048576;

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

TEST(FileCopy, CopiesEveryByteAcrossBlockBoundaries) {
  TestTree tree;
  for (size_t size : {size_t{0}, size_t{1}, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock + 5}) {
    const std::string bytes = Pattern(size);
    const std::string source = tree.Write("src", bytes);
    tree.Write("dst", "old contents that are longer than some sources");
    EXPECT_EQ(static_cast<int64_t>(size),
              IDL_CopyFile(source.c_str(), tree.Path("dst").c_str(), 0))
        << size;
    EXPECT_TRUE(tree.Read("dst") == bytes) << size;
  }
}

// The copy that reads the source's version on the way copies every byte and
// finds what the version scan of the file finds: a text early, one deep in a
// large file, one in its last bytes (not examined), none, and a program whose
// large code (passed over by the scan, copied all the same) holds a text
// before the one in its data.
TEST(FileCopy, CopyReadingTheVersionFindsWhatTheScanFinds) {
  using program_bytes::Section;
  const std::string marker = "$VER: tool 4.0.288 (1.1.2020)\n";
  const auto with_text = [&](std::string bytes, size_t at) { return bytes.replace(at, marker.size(), marker); };
  std::string program = program_bytes::ProgramBytes(
      0x400 + (3u << 20) + 0x1000,
      {Section{0x400, 3u << 20, program_bytes::kCodeFlags}, Section{0x400 + (3u << 20), 0x1000, program_bytes::kDataFlags}});
  program.replace(0x500, marker.size(), "$VER: code 9.9.9 (1.1.2000)\n");
  program.replace(0x400 + (3u << 20) + 0x100, marker.size(), marker);
  const std::string cases[] = {
      with_text(Pattern(1000), 10),
      with_text(Pattern(3 * kBlock), 2 * kBlock + 17),
      with_text(Pattern(5000), 4950),
      Pattern(3 * kBlock),
      program,
      "",
  };
  TestTree tree;
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    const std::string source = tree.Write("src", bytes);
    ASSERT_TRUE(IDL_SetFileTime(source.c_str(), 1300000000LL));
    T_Version scanned{};
    char scanned_text[256];
    const bool has = IDL_ReadVersionText(source.c_str(), &scanned, scanned_text, sizeof(scanned_text));
    T_Version version{7, 7, 7};
    char text[256] = "garbage";
    T_CopiedSource facts{!has, &version, text, sizeof(text), 0};
    EXPECT_EQ(static_cast<int64_t>(bytes.size()),
              IDL_CopyFileReadingVersion(source.c_str(), tree.Path("dst").c_str(), 0, &facts));
    EXPECT_TRUE(tree.Read("dst") == bytes);
    EXPECT_EQ(has, facts.has_version);
    EXPECT_EQ(0, version.Compare(scanned));
    EXPECT_STREQ(scanned_text, text);
    // The source's time, given on to the target as well.
    EXPECT_EQ(1300000000LL, facts.time);
    int64_t seconds = 0;
    EXPECT_TRUE(IDL_FileTime(tree.Path("dst").c_str(), &seconds));
    EXPECT_EQ(1300000000LL, seconds);
  }
}

TEST(FileCopy, TargetTakesTheSourcesTimeUnlessAskedNotTo) {
  TestTree tree;
  const std::string source = tree.Write("src", "data");
  ASSERT_TRUE(IDL_SetFileTime(source.c_str(), 1300000000LL));
  int64_t seconds = 0;

  EXPECT_EQ(4, IDL_CopyFile(source.c_str(), tree.Path("a").c_str(), 0));
  ASSERT_TRUE(IDL_FileTime(tree.Path("a").c_str(), &seconds));
  EXPECT_EQ(1300000000LL, seconds);

  EXPECT_EQ(4, IDL_CopyFile(source.c_str(), tree.Path("b").c_str(), IDL_COPY_KEEP_TIME));
  ASSERT_TRUE(IDL_FileTime(tree.Path("b").c_str(), &seconds));
  EXPECT_NE(1300000000LL, seconds);
}

TEST(FileCopy, AppendKeepsTheBytesAsTheyAre) {
  TestTree tree;
  const std::string source = tree.Write("src", "one\ntwo\r\n\x1a three\n");
  const std::string target = tree.Write("dst", "head\n");
  EXPECT_EQ(17, IDL_CopyFile(source.c_str(), target.c_str(), IDL_COPY_APPEND));
  EXPECT_EQ(std::string("head\none\ntwo\r\n\x1a three\n"), tree.Read("dst"));

  // Appending to a file that is not there makes it.
  EXPECT_EQ(17, IDL_CopyFile(source.c_str(), tree.Path("new").c_str(), IDL_COPY_APPEND));
  EXPECT_EQ(tree.Read("src"), tree.Read("new"));
}

TEST(FileCopy, OntoItselfLeavesTheFileIntact) {
  TestTree tree;
  const std::string bytes = Pattern(5000);
  const std::string source = tree.Write("dir\\same.bin", bytes);
  tree.MakeDir("other");
  const std::string spellings[] = {
      source,
      tree.Path("dir\\..\\dir\\same.bin"),
      tree.Path("other\\..\\dir\\.\\same.bin"),
      tree.Path("DIR\\SAME.BIN"),
      tree.Path("dir/same.bin"),
  };
  for (const std::string& target : spellings) {
    for (uint32_t flags : {0u, uint32_t{IDL_COPY_APPEND}, uint32_t{IDL_COPY_MAKE_WRITABLE}}) {
      EXPECT_EQ(0, IDL_CopyFile(source.c_str(), target.c_str(), flags)) << target << " " << flags;
      EXPECT_TRUE(tree.Read("dir\\same.bin") == bytes) << target << " " << flags;
    }
  }
}

TEST(FileCopy, Failures) {
  TestTree tree;
  const std::string source = tree.Write("src", "data");

  EXPECT_EQ(-1, IDL_CopyFile(tree.Path("missing").c_str(), tree.Path("dst").c_str(), 0));
  EXPECT_EQ(2, IDL_IoErr());
  EXPECT_FALSE(tree.Exists("dst"));

  EXPECT_EQ(-1, IDL_CopyFile(source.c_str(), tree.Path("no\\such\\dst").c_str(), 0));
  EXPECT_EQ(2, IDL_IoErr());
  EXPECT_EQ(uint32_t{ERROR_PATH_NOT_FOUND}, IDL_LastWin32Error());

  // A target held open without sharing.
  const std::string busy = tree.Write("busy", "keep");
  {
    T_FileHandle holder(CreateFileA(busy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
    ASSERT_TRUE(holder.valid());
    EXPECT_EQ(-1, IDL_CopyFile(source.c_str(), busy.c_str(), 0));
    EXPECT_EQ(203, IDL_IoErr());
    EXPECT_EQ(uint32_t{ERROR_SHARING_VIOLATION}, IDL_LastWin32Error());
  }
  EXPECT_EQ("keep", tree.Read("busy"));
}

// Onto a new target only: one that is there stays as it is (also the source
// itself), and a failed copy leaves no target behind.
TEST(FileCopy, NewOnlyLeavesAnExistingTargetAlone) {
  TestTree tree;
  const std::string source = tree.Write("src", "data");
  tree.Write("old", "keep");
  struct Case {
    const char* source;
    const char* target;
    int64_t result;
    uint32_t error;
    const char* left;  // the target afterwards; null: none
  };
  const Case cases[] = {
      {"src", "new", 4, 0, "data"},
      {"src", "old", -1, ERROR_FILE_EXISTS, "keep"},
      {"src", "src", -1, ERROR_FILE_EXISTS, "data"},
      {"missing", "new2", -1, ERROR_FILE_NOT_FOUND, nullptr},
      {"src", "no\\such\\new", -1, ERROR_PATH_NOT_FOUND, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(c.result, IDL_CopyFile(tree.Path(c.source).c_str(), tree.Path(c.target).c_str(), IDL_COPY_NEW_ONLY));
    if (c.result < 0) EXPECT_EQ(c.error, IDL_LastWin32Error());
    EXPECT_EQ(c.left != nullptr, tree.Exists(c.target));
    if (c.left != nullptr) EXPECT_EQ(c.left, tree.Read(c.target));
  }
  EXPECT_EQ("data", tree.Read("src"));
}

TEST(FileCopy, ReadOnlyTargetIsMadeWritableOnlyWhenAsked) {
  TestTree tree;
  const std::string source = tree.Write("src", "new");
  const std::string target = tree.Write("dst", "old");
  ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));

  // Wine run by root lets anyone write a read-only file; the refusal and
  // the retry are then out of reach.
  if (IDL_CopyFile(source.c_str(), target.c_str(), 0) != -1) {
    GTEST_SKIP() << "read-only files can be written here";
  }
  EXPECT_EQ(13, IDL_IoErr());
  EXPECT_EQ(uint32_t{ERROR_ACCESS_DENIED}, IDL_LastWin32Error());
  EXPECT_EQ("old", tree.Read("dst"));

  EXPECT_EQ(3, IDL_CopyFile(source.c_str(), target.c_str(), IDL_COPY_MAKE_WRITABLE));
  EXPECT_EQ("new", tree.Read("dst"));
  EXPECT_EQ(IDL_ATTR_WRITABLE, IDL_GetAttributes(target.c_str()) &
                                   (IDL_ATTR_WRITABLE | IDL_ATTR_HIDDEN));
}

// The target is never seen under its name before it is whole: a reader
// looking at it all through the copy finds the old file or the new one, whole
// and with the source's time, never a file that is still growing or stamped
// with the copy's own time (which a date rule would take for newer).
TEST(FileCopy, TargetIsNeverSeenBeforeItIsWhole) {
  TestTree tree;
  const std::string bytes = Pattern(6 * kBlock + 17);
  const std::string source = tree.Write("src", bytes);
  ASSERT_TRUE(IDL_SetFileTime(source.c_str(), 1300000000LL));
  const std::string target = tree.Path("dst");
  for (const bool replaces : {false, true, true}) {
    if (replaces) {
      tree.Write("dst", "old");
      ASSERT_TRUE(IDL_SetFileTime(target.c_str(), 1200000000LL));
    } else {
      DeleteFileA(target.c_str());
    }
    struct Watch {
      std::string target;
      volatile LONG done = 0;
      int looks = 0;
      std::string seen;  // what a reader should never meet
    } watch{target};
    const T_Handle watcher(CreateThread(
        nullptr, 0,
        [](void* argument) -> DWORD {
          auto* watch = static_cast<Watch*>(argument);
          while (InterlockedCompareExchange(&watch->done, 0, 0) == 0) {
            WIN32_FILE_ATTRIBUTE_DATA data;
            if (!GetFileAttributesExA(watch->target.c_str(), GetFileExInfoStandard, &data)) continue;
            ++watch->looks;
            int64_t seconds = 0;
            const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            if (size == 3 || !IDL_FileTime(watch->target.c_str(), &seconds) || seconds == 1300000000LL) continue;
            if (size != 6 * kBlock + 17 || seconds != 1300000000LL)
              watch->seen = std::to_string(size) + " bytes at " + std::to_string(seconds);
            if (!watch->seen.empty()) break;
          }
          return 0;
        },
        &watch, 0, nullptr));
    ASSERT_TRUE(watcher);
    Sleep(5);
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), IDL_CopyFile(source.c_str(), target.c_str(), 0));
    InterlockedExchange(&watch.done, 1);
    WaitForSingleObject(watcher.get(), INFINITE);
    EXPECT_EQ("", watch.seen) << (replaces ? "over an old file" : "a new file");
    EXPECT_TRUE(tree.Read("dst") == bytes);
  }
}

// What a copy leaves beside its target is its temporary file, named after
// the target in the target's folder with an 8.3 name of its own; a failed
// copy leaves none, and the next copy writes over one a killed copy left
// (read-only too).
TEST(FileCopy, TemporaryFileBesideTheTarget) {
  TestTree tree;
  char temp[MAX_PATH];
  char other[MAX_PATH];
  ASSERT_TRUE(IDL_WholeFileTempPath(tree.Path("sub\\Library.DLL").c_str(), temp, sizeof(temp)));
  ASSERT_TRUE(IDL_WholeFileTempPath(tree.Path("sub\\library.dll").c_str(), other, sizeof(other)));
  EXPECT_STREQ(temp, other) << "the same file by any case";
  const std::string name = IDL_FilePart(temp);
  EXPECT_EQ(tree.Path("sub\\") + name, temp);
  EXPECT_EQ(12u, name.size());
  EXPECT_EQ("~kv", name.substr(0, 3));
  EXPECT_EQ(".tmp", name.substr(8));
  ASSERT_TRUE(IDL_WholeFileTempPath(tree.Path("sub\\other.dll").c_str(), other, sizeof(other)));
  EXPECT_STRNE(temp, other);
  char small[8];
  EXPECT_FALSE(IDL_WholeFileTempPath(tree.Path("x").c_str(), small, sizeof(small)));

  const std::string source = tree.Write("src", "new bytes");
  tree.Write("sub\\library.dll", "old");
  const std::string stale = tree.Write(std::string("sub\\") + name, "cut sho");
  ASSERT_TRUE(SetFileAttributesA(stale.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(9, IDL_CopyFile(source.c_str(), tree.Path("sub\\library.dll").c_str(), 0));
  EXPECT_EQ("new bytes", tree.Read("sub\\library.dll"));
  EXPECT_FALSE(tree.Exists(std::string("sub\\") + name));

  // A failed copy (the source gone) leaves the target and no temporary file.
  EXPECT_EQ(-1, IDL_CopyFile(tree.Path("missing").c_str(), tree.Path("sub\\library.dll").c_str(), 0));
  EXPECT_EQ("new bytes", tree.Read("sub\\library.dll"));
  EXPECT_FALSE(tree.Exists(std::string("sub\\") + name));
}

// A whole-file write: the bytes replace the file in one step; a file in use
// fails as a write in place does and keeps its bytes.
TEST(FileCopy, WholeFileWrite) {
  TestTree tree;
  const std::string target = tree.Path("ops.txt");
  ASSERT_TRUE(IDL_WriteWholeFile(target.c_str(), "one\r\n", 5));
  EXPECT_EQ("one\r\n", tree.Read("ops.txt"));
  ASSERT_TRUE(IDL_WriteWholeFile(target.c_str(), "two", 3));
  EXPECT_EQ("two", tree.Read("ops.txt"));
  ASSERT_TRUE(IDL_WriteWholeFile(target.c_str(), "", 0));
  EXPECT_EQ("", tree.Read("ops.txt"));
  {
    T_FileHandle holder(CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder.valid());
    EXPECT_FALSE(IDL_WriteWholeFile(target.c_str(), "three", 5));
    EXPECT_EQ(203, IDL_IoErr());
  }
  EXPECT_EQ("", tree.Read("ops.txt"));
  EXPECT_FALSE(IDL_WriteWholeFile(tree.Path("no\\such\\file").c_str(), "x", 1));
  EXPECT_EQ(uint32_t{ERROR_PATH_NOT_FOUND}, IDL_LastWin32Error());
  char temp[MAX_PATH];
  ASSERT_TRUE(IDL_WholeFileTempPath(target.c_str(), temp, sizeof(temp)));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(temp));
}

}  // namespace
