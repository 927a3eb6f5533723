// The format type that the library root keeps from the last save or load.
#include <gtest/gtest.h>

#include <string>

#include "core/root.h"
#include "veltra/testing/library_fixture.h"
#include "veltra/testing/stream_test_support.h"

namespace database {
namespace {

using StreamExportsTest = LibraryFixture;
using veltra_test::MemoryStream;

std::string RecordFormatType() {
  const AtomRef& format = Root()->Record().format_type;
  return format ? format->Text() : "(none)";
}

TEST_F(StreamExportsTest, RecordKeepsTheLastFormatType) {
  ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, "/t"), 1);
  MemoryStream saved;
  ASSERT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/t", "b", &MemoryStream::Callback, &saved), 1);
  EXPECT_EQ(RecordFormatType(), "b");
  MemoryStream other;
  ASSERT_EQ(Veltra_Save_tpssav(nullptr, nullptr, "/t", nullptr, &MemoryStream::Callback, &other), 1);
  EXPECT_EQ(RecordFormatType(), "") << "a save without a name records the empty name it writes";

  // A refused load still records the name it read.
  saved.position = 0;
  EXPECT_EQ(Veltra_Load_tpssav(nullptr, nullptr, "/u", "a", &MemoryStream::Callback, &saved), 0);
  EXPECT_EQ(Veltra_LastError(), 4);
  EXPECT_EQ(RecordFormatType(), "b");
  EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, "/u"), 0);
  // A stream that could not be read leaves the record as it was.
  MemoryStream cut(stream_test::Bytes(saved.bytes.begin(), saved.bytes.end() - 1));
  EXPECT_EQ(Veltra_Load_tpssav(nullptr, nullptr, "/u", nullptr, &MemoryStream::Callback, &cut), 0);
  EXPECT_EQ(RecordFormatType(), "b");
}

}  // namespace
}  // namespace database
