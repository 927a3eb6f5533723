// The filter's description and the selectors that need no support object.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "plugins/premiere/testing/premiere_test_env.h"

namespace {

using premiere_test::FilterTest;
using premiere_test::RecordWithProject;

// The description's bytes, built from its table: a little-endian int16
// version 1, int32 0, int32 count, then per property the vendor and key
// (stored as little-endian numbers, so reversed), int32 0, the value's
// length and the value padded to 4 bytes.
class PiplBuilder {
 public:
  // `length` is the value's own length unless the table states another.
  void Add(const char* vendor, const char* key, const std::vector<uint8_t>& value, int32_t length = -1) {
    Code(vendor);
    Code(key);
    Int32(0);
    Int32(length >= 0 ? length : static_cast<int32_t>(value.size()));
    properties_.insert(properties_.end(), value.begin(), value.end());
    while (properties_.size() % 4) properties_.push_back(0);
    ++count_;
  }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> bytes = {1, 0, 0, 0, 0, 0};
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(count_ >> shift));
    bytes.insert(bytes.end(), properties_.begin(), properties_.end());
    return bytes;
  }

 private:
  void Code(const char* code) {
    for (int i = 3; i >= 0; --i) properties_.push_back(static_cast<uint8_t>(code[i]));
  }
  void Int32(int32_t value) {
    for (int shift = 0; shift < 32; shift += 8) properties_.push_back(static_cast<uint8_t>(value >> shift));
  }
  std::vector<uint8_t> properties_;
  int32_t count_ = 0;
};

std::vector<uint8_t> Le32(std::initializer_list<int32_t> values) {
  std::vector<uint8_t> bytes;
  for (int32_t value : values)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
  return bytes;
}
std::vector<uint8_t> Counted(const std::string& text) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}
std::vector<uint8_t> Padded(const std::string& text, size_t size) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.resize(size, 0);
  return bytes;
}
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> bytes;
  for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

TEST(FilterDescription, ReadsBackWithTheHostsBytes) {
  PiplBuilder pipl;
  pipl.Add("8BIM", "kind", {'t', 'l', 'F', 'V'});  // 'VFlt' as a number
  pipl.Add("8BIM", "name", Counted("Mirelanta Filter"));
  pipl.Add("8BIM", "eMNA", Counted("Korval_MirelantaVideoFilter"));
  pipl.Add("8BIM", "catg", Counted("Korval"));
  pipl.Add("8BIM", "wx86", Padded("xEffect", 12));
  pipl.Add("8BIM", "ePVR", {2, 0, 1, 0});
  pipl.Add("8BIM", "eSVR", Le32({3}));
  pipl.Add("8BIM", "eVER", {0x00, 0x00, 0x30, 0x00});
  pipl.Add("PrMr", "TEXT", Counted("Korval Mirelanta - Special Video-Effects"));
  pipl.Add("8BIM", "aFLT", Join({Le32({1, 1, 0, 13, 1}), Padded("Korval_MirelantaVideoFilter", 48)}));
  // Its length says 100 while its fields take 104 bytes: the last 4 zero
  // bytes stand behind the stated length, after the last property.
  pipl.Add("8BIM", "aPAR",
           Join({Padded("alter", 32), Le32({1, 6}), std::vector<uint8_t>(44, 0), Le32({4}), std::vector<uint8_t>(16, 0)}),
           100);

  // Read back through the system's resource functions, as a host reads it.
  HMODULE module = GetModuleHandleA("vf-korval-mirelanta.dll");
  ASSERT_NE(nullptr, module);
  HRSRC resource = FindResourceExA(module, "PIPL", MAKEINTRESOURCEA(16000), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  ASSERT_NE(nullptr, resource);
  HGLOBAL loaded = LoadResource(module, resource);
  ASSERT_NE(nullptr, loaded);
  const auto* data = static_cast<const uint8_t*>(LockResource(loaded));
  const std::vector<uint8_t> stored(data, data + SizeofResource(module, resource));
  EXPECT_EQ(pipl.Bytes(), stored);
  // The entry the resource names is exported, as the filter's one entry.
  const FARPROC named = GetProcAddress(module, "xEffect");
  EXPECT_NE(nullptr, named);
  EXPECT_EQ(GetProcAddress(module, "xFilter"), named);
}

class SelectorTest : public FilterTest {};

TEST_F(SelectorTest, AnswersOfTheSelectorsWithoutWork) {
  auto effect = MakeEffect();
  const struct {
    int32_t selector;
    int16_t answer;
  } cases[] = {
      {4, 0x4000},           // capabilities
      {0x7FFF0004, 0x4000},  // only the low 16 bits decide
      {2, -100},  {7, -100}, {0xFFFF, -100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(c.answer, effect->Call(c.selector));
  }
  EXPECT_TRUE(Calls().empty());
}

TEST_F(SelectorTest, PixelFormatsByIndex) {
  auto effect = MakeEffect();
  const struct {
    int32_t index;
    int16_t answer;
    uint32_t written;
  } cases[] = {
      {0, 0, premiere::FourCC("bgra")},
      {1, 0, premiere::FourCC("vuya")},
      {2, 1, 0x5A5A5A5A},  // nothing written
      {-1, 1, 0x5A5A5A5A},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    effect->video().pixelFormatIndex = c.index;
    effect->video().pixelFormat = 0x5A5A5A5A;
    EXPECT_EQ(c.answer, effect->Call(premiere::kSelectorPixelFormats));
    EXPECT_EQ(c.written, static_cast<uint32_t>(effect->video().pixelFormat));
  }
}

TEST_F(SelectorTest, InitialiseMakesAnEmptyRecordAndKeepsAValidOne) {
  premiere_host::Effect effect(premiere_test::Environment::entry());
  const int32_t before = static_cast<int32_t>(time(nullptr));
  EXPECT_EQ(0, effect.Call(premiere::kSelectorInitialise));
  std::vector<uint8_t> record = effect.RecordBytes();
  ASSERT_EQ(520u, record.size());
  premiere::FilterRecordHeader header;
  memcpy(&header, record.data(), sizeof(header));
  EXPECT_EQ(1, header.valid);
  EXPECT_EQ(0, header.projectLength);
  EXPECT_GE(header.saveTime, before);
  EXPECT_LE(header.saveTime, static_cast<int32_t>(time(nullptr)));

  // A valid record, project and all, stays as the host keeps it.
  const std::vector<uint8_t> kept = RecordWithProject({9, 8, 7}, 1234);
  effect.SetRecordBytes(kept);
  EXPECT_EQ(0, effect.Call(premiere::kSelectorInitialise));
  EXPECT_EQ(kept, effect.RecordBytes());

  // One that is not valid is made again, empty; nothing of it is kept.
  std::vector<uint8_t> invalid = RecordWithProject({1}, 77);
  invalid[256] = 0;
  invalid[100] = 0x42;
  effect.SetRecordBytes(invalid);
  EXPECT_EQ(0, effect.Call(premiere::kSelectorInitialise));
  record = effect.RecordBytes();
  ASSERT_EQ(520u, record.size());
  EXPECT_EQ(0, record[100]);
  EXPECT_EQ(1, record[256]);
}

TEST_F(SelectorTest, DisposeReleasesTheObjectAndTheInstanceData) {
  auto effect = MakeEffect();
  const int32_t handles = premiere_host::HandlesInUse();
  ASSERT_EQ(0, effect->Call(premiere::kSelectorRender));
  EXPECT_EQ(handles + 1, premiere_host::HandlesInUse());  // the instance data
  const std::string object = pluginsupport_standin::Answer(LinesOf("Plugin_New").at(0));
  standin_.ClearLog();
  EXPECT_EQ(0, effect->Call(premiere::kSelectorDispose));
  EXPECT_EQ(nullptr, effect->video().instanceData);
  EXPECT_EQ(handles, premiere_host::HandlesInUse());
  const std::vector<std::string> releases = LinesOf("Release");
  ASSERT_EQ(1u, releases.size());
  EXPECT_EQ("Release " + object, releases[0]);
  // The image sources went with it, before the object.
  EXPECT_LT(0u, LinesOf("RemoveImageSource").size());
  // A second dispose finds nothing to release.
  standin_.ClearLog();
  EXPECT_EQ(0, effect->Call(premiere::kSelectorDispose));
  EXPECT_TRUE(LinesOf("Release").empty());
}

TEST_F(SelectorTest, NullVideoHandleAnswersFailure) {
  EXPECT_EQ(-100, premiere_test::Environment::entry()(premiere::kSelectorRender, nullptr));
  premiere::VideoRecord* none = nullptr;
  EXPECT_EQ(-100, premiere_test::Environment::entry()(premiere::kSelectorSetup, &none));
}

}  // namespace
