// Selector 1: the modal edit of a new or an existing project, and what the
// support library's dialog reads through the image sources meanwhile.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "plugins/premiere/testing/premiere_test_env.h"

namespace {

using pluginsupport_standin::Answer;
using pluginsupport_standin::Field;
using pluginsupport_standin::RecordOf;
using premiere_ns::EditRecord;
using premiere_test::ExpectRenderedWithKey;
using premiere_test::FilterTest;
using premiere_test::RecordWithProject;

template <class T>
std::string HexOf(T value) {
  static const char kDigits[] = "0123456789abcdef";
  uint8_t bytes[8] = {};
  memcpy(bytes, &value, sizeof(value));
  std::string text;
  for (uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

class EditTest : public FilterTest {
 protected:
  // An instance whose effect lasts 2.1 seconds (63000 ticks at 30000 a
  // second): the edit's duration is 2.06 seconds, 51 frames at 25 a second.
  std::unique_ptr<premiere_host::Effect> MakeEditEffect() {
    auto effect = MakeEffect();
    effect->video().length = 63000;
    return effect;
  }
  std::string ProjectOf(const std::string& newProjectLine) const { return Answer(newProjectLine); }
};

TEST_F(EditTest, NewProjectIsStoredInTheFilterRecord) {
  auto effect = MakeEditEffect();
  standin_.SetEditScript("set 41424344");
  // Taken before the call, so the record's save time can only be equal or later.
  const int32_t before = static_cast<int32_t>(time(nullptr));
  ASSERT_EQ(0, effect->Call(premiere::kSelectorSetup));
  EXPECT_EQ((std::vector<uint8_t>{0x41, 0x42, 0x43, 0x44}), effect->ProjectBytes());
  premiere::FilterRecordHeader header;
  memcpy(&header, effect->RecordBytes().data(), sizeof(header));
  EXPECT_GE(header.saveTime, before);
  EXPECT_EQ(1, header.valid);

  const std::vector<std::string> edits = LinesOf("EditNew");
  ASSERT_EQ(1u, edits.size());
  // The log line carries the record's bytes, so the fields below are those the dialog really
  // received.
  const EditRecord edit = RecordOf<EditRecord>(edits[0]);
  EXPECT_EQ(64, edit.width);
  EXPECT_EQ(48, edit.height);
  EXPECT_EQ(nullptr, edit.defaultProjectFile);
  EXPECT_DOUBLE_EQ(25.0, edit.framesPerSecond);
  EXPECT_EQ(premiere_host::MainWindow(), edit.parent);
  // The project handed to the edit must be the one that NewProject returned, which the log names
  // with a leading "p".
  EXPECT_EQ("p" + std::to_string(edit.project), ProjectOf(LinesOf("NewProject").at(0)));
  EXPECT_DOUBLE_EQ(1.0, edit.pixelAspect);
  // 2.06 seconds at 25 frames a second are 51.5 frames, of which the sources report the 51 whole
  // ones.
  EXPECT_NEAR(2.06, edit.duration, 1e-9);
  EXPECT_EQ(2, edit.kind);
  // The whole option block is compared, so a second option that is switched on fails the test too.
  uint8_t options[20] = {};
  options[premiere_ns::kEditOption73] = 1;
  EXPECT_EQ(0, memcmp(options, edit.options, sizeof(options)));
  EXPECT_EQ(0, edit.zero60);
  EXPECT_EQ(0, edit.zero84);
  EXPECT_EQ(0, edit.zero88);
  // A main window left disabled after the modal edit would fail here.
  EXPECT_TRUE(IsWindowEnabled(premiere_host::MainWindow()));
  // The logged texts end in a backslash and an n as two characters, not in a line break.
  const std::vector<std::string> expected = {"Make new Filter-Project [64x48 fps=25.00]\\n", "User: Ok\\n"};
  EXPECT_EQ(expected, LoggedTexts());
  // The edit's own object is gone; the next render makes one and loads the
  // stored project.
  EXPECT_EQ(1u, LinesOf("Release").size());
  standin_.ClearLog();
  ASSERT_EQ(0, effect->Call(premiere::kSelectorRender));
  EXPECT_EQ("41424344", Field(LinesOf("LoadProject").at(0), "bytes"));
  // A rendered byte is the source byte XORed with the project's first byte, here 0x41, which shows
  // that the stored project was the one used.
  EXPECT_EQ(0x41 ^ effect->source()->pixels[5], effect->destination()->pixels[5]);
}

// Each case answers -100 and must leave the record byte for byte as it was, including the one
// where the dialog set a project before it was cancelled.
TEST_F(EditTest, NewProjectEditThatKeepsNothing) {
  const struct {
    const char* script;
    const char* text;
  } cases[] = {
      {"cancel", "User: Cancel\\n"},
      {"keep", "no project after exit\\n"},
      {"set 07; cancel", "User: Cancel\\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto effect = MakeEditEffect();
    // Copied before the call, as the comparison after it needs the untouched state.
    const std::vector<uint8_t> record = effect->RecordBytes();
    standin_.SetEditScript(c.script);
    standin_.ClearLog();
    EXPECT_EQ(-100, effect->Call(premiere::kSelectorSetup));
    EXPECT_EQ(record, effect->RecordBytes());
    EXPECT_EQ(c.text, LoggedTexts().back());
    // The project made for the edit is freed, and the object released.
    const std::string project = ProjectOf(LinesOf("NewProject").at(0));
    const std::vector<std::string> frees = LinesOf("FreeProject");
    ASSERT_EQ(1u, frees.size());
    // The freed project's name is the text after the last blank of the log line. It has to match
    // the one made for this edit, and a single line rules out a second free.
    EXPECT_EQ(project, frees[0].substr(frees[0].rfind(' ') + 1));
    EXPECT_EQ(1u, LinesOf("Release").size());
  }
}

// Unlike a new project, an existing one answers 0 even when the dialog is cancelled or changes
// nothing, because the record still holds a usable project.
TEST_F(EditTest, ExistingProjectIsEditedInTheInstancesObject) {
  const struct {
    const char* script;
    const char* text;
    std::vector<uint8_t> stored;
  } cases[] = {
      {"set 55", "User: Ok\\n", {0x55}},
      {"keep", "User: nothing modified\\n", {0x11, 0x22}},
      {"set 66; cancel", "User: Cancel\\n", {0x11, 0x22}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto effect = MakeEditEffect();
    effect->SetRecordBytes(RecordWithProject({0x11, 0x22}, 500));
    // This render makes the instance's object first; with the log cleared after it, a Plugin_New
    // line could only come from the edit.
    ASSERT_EQ(0, effect->Call(premiere::kSelectorRender));
    standin_.SetEditScript(c.script);
    standin_.ClearLog();
    EXPECT_EQ(0, effect->Call(premiere::kSelectorSetup));
    EXPECT_EQ(c.stored, effect->ProjectBytes());
    EXPECT_TRUE(LinesOf("Plugin_New").empty());  // the instance's own object
    // The edit loads the project from the record again before the dialog opens, so the dialog
    // starts from the stored bytes.
    EXPECT_EQ("1122", Field(LinesOf("LoadProject").at(0), "bytes"));
    const std::vector<std::string> edits = LinesOf("EditExisting");
    ASSERT_EQ(1u, edits.size());
    EXPECT_EQ("0", Field(edits[0], "arg"));
    // The project's own size and aspect.
    const EditRecord edit = RecordOf<EditRecord>(edits[0]);
    // 640x360 comes from the project; the effect's own frame is 64x48, so a mix-up of the two
    // would show.
    EXPECT_EQ(640, edit.width);
    EXPECT_EQ(360, edit.height);
    const std::vector<std::string> expected = {"Edit exists Fliter-Project [640x360 fps=25.00, Dur=2.06]\\n", c.text};
    EXPECT_EQ(expected, LoggedTexts());

    // A changed project is current already: the next render loads nothing.
    standin_.ClearLog();
    ASSERT_EQ(0, effect->Call(premiere::kSelectorRender));
    EXPECT_TRUE(LinesOf("LoadProject").empty());
    // The first stored byte is the key: 0x55 after the change, 0x11 in the two cases that keep the
    // old project. The right key without a load shows that the object already held the current
    // project.
    EXPECT_EQ(c.stored[0] ^ effect->source()->pixels[9], effect->destination()->pixels[9]);
    effect->Call(premiere::kSelectorDispose);
  }
}

TEST_F(EditTest, ImageSourcesAnswerTheDialogsRequests) {
  auto effect = MakeEditEffect();
  standin_.SetEditScript(
      "ask VideoA 5; ask VideoB 6; ask VideoA 10; ask VideoA 11; ask VideoA 12; ask bg 12; ask VideoA 17; "
      "ask VideoA 19; ask VideoA 2; ask VideoA 1; ask bg 1; ask VideoA 99; ask VideoA 18");
  ASSERT_EQ(-100, effect->Call(premiere::kSelectorSetup));  // nothing kept
  const std::string object = Answer(LinesOf("Plugin_New").at(0));
  // The high half is a fixed pattern and the low half the number in the object's logged name,
  // after its first character: number 3 would give 0x1122334400000003.
  const int64_t hostValue = 0x1122334400000000LL + std::stoll(object.substr(1));
  // HexOf pads a value to 8 bytes with zeros, lowest byte first, so the 4-byte answer 51 is
  // expected as 3300000000000000. Requests 1 and 2 answer by their result alone and leave the
  // buffer at zero.
  const std::vector<std::string> expected = {
      "Ask VideoA 5 -> 1 status=0 answer=" + HexOf(25.0),
      "Ask VideoB 6 -> 1 status=0 answer=" + HexOf(int32_t{51}),
      "Ask VideoA 10 -> 1 status=0 answer=" + HexOf(int32_t{64}),
      "Ask VideoA 11 -> 1 status=0 answer=" + HexOf(int32_t{48}),
      "Ask VideoA 12 -> 1 status=0 answer=" + HexOf(int32_t{0x200F}),
      "Ask bg 12 -> 1 status=0 answer=" + HexOf(int32_t{7}),
      "Ask VideoA 17 -> 1 status=0 answer=" + HexOf(1.0),
      "Ask VideoA 19 -> 1 status=0 answer=" + HexOf(int32_t{1}),
      "Ask VideoA 2 -> 1 status=0 answer=" + HexOf(int64_t{0}),
      "Ask VideoA 1 -> 1 status=0 answer=" + HexOf(int64_t{0}),
      "Ask bg 1 -> 1 status=0 answer=" + HexOf(int64_t{0}),
      // Unknown, asked with flag 0x10: status 2.
      "Ask VideoA 99 -> 0 status=2 answer=" + HexOf(int64_t{0}),
      "Ask VideoA 18 -> 1 status=0 answer=" + HexOf(hostValue),
  };
  EXPECT_EQ(expected, LinesOf("Ask"));
}

// Two digits a byte in memory order, without padding: 0x0A, 0xFF gives "0aff".
std::string HexBytes(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// The planes of a clip frame as the filter must write them: bottom row
// first, bytes 2, 1 and 0 of each pixel, within the smaller of the two
// sizes; the rest keeps the stand-in's 0xEE, and so do the 4 bytes past
// each plane.
std::string ExpectedPlanes(int32_t ticks, int32_t clipWidth, int32_t clipHeight, int32_t width, int32_t height) {
  const int32_t seed = premiere_host::SeedAt(ticks);
  std::string text;
  for (int plane = 0; plane < 3; ++plane) {
    // The 4 extra bytes show a write past the plane's end: a 16x8 plane is 132 bytes long here,
    // and the last 4 must stay 0xEE.
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height + 4, 0xEE);
    // An 8x4 clip in a 16x8 plane fills columns 0 to 7 of rows 0 to 3, with row 0 taken from clip
    // row 3. A clip of 0x0 leaves the planes at 0xEE.
    for (int32_t row = 0; row < height && row < clipHeight; ++row)
      for (int32_t column = 0; column < width && column < clipWidth; ++column)
        bytes[static_cast<size_t>(row) * width + column] =
            premiere_host::PatternByte(seed, clipHeight - 1 - row, 4 * column + (2 - plane));
    text += " plane" + std::to_string(plane) + "=" + HexBytes(bytes);
  }
  return text;
}

// The sizes differ in one direction, in both or in neither, so that rows and columns are seen to
// be limited apart from each other.
TEST_F(EditTest, ClipFramesAreCopiedWithinTheSmallerSize) {
  const struct {
    const char* name;
    int32_t clipWidth, clipHeight;
    bool clipFrames;
    int32_t width, height;
  } cases[] = {
      {"clip larger than asked", 64, 48, true, 16, 8},
      {"clip smaller than asked", 8, 4, true, 16, 8},
      {"clip narrower, taller", 4, 40, true, 16, 8},
      {"no frame from the host", 64, 48, false, 16, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    premiere_host::HostSettings& settings = premiere_host::Settings();
    settings.clipWidth = c.clipWidth;
    settings.clipHeight = c.clipHeight;
    settings.clipFrames = c.clipFrames;
    // Drops the ticks recorded by the case before, as exactly one clip request is expected below.
    premiere_host::ClearRecords();
    auto effect = MakeEditEffect();
    // A start other than 0 shows that it is added: 2 * 1200 + 600 = 3000.
    effect->video().clipStart = 600;
    const std::string script = "frame 2 " + std::to_string(c.width) + " " + std::to_string(c.height);
    standin_.SetEditScript(script.c_str());
    standin_.ClearLog();
    effect->Call(premiere::kSelectorSetup);
    // Frame 2 of the clip: 2 x 1200 ticks after its start.
    EXPECT_EQ(std::vector<int32_t>{3000}, premiere_host::ClipFrameTicks());
    // Without a host frame the request still answers 1, and a clip size of 0x0 stands for planes
    // that nothing wrote to.
    const std::string planes = c.clipFrames
                                   ? ExpectedPlanes(3000, c.clipWidth, c.clipHeight, c.width, c.height)
                                   : ExpectedPlanes(3000, 0, 0, c.width, c.height);
    EXPECT_EQ("Frame 2 -> 1" + planes, LinesOf("Frame").at(0));
  }
}

TEST_F(EditTest, SourceImagesAreReducedFramesFromTheHost) {
  auto effect = MakeEditEffect();
  // Frame 3, then a frame past the end: the last of the 51.
  standin_.SetEditScript("image 3; image 500");
  effect->Call(premiere::kSelectorSetup);
  // Frame 500 is cut to 50, the last of 51, so the host is asked for tick 60000. Two entries also
  // mean one host call for each image.
  EXPECT_EQ((std::vector<int32_t>{3 * 1200, 50 * 1200}), premiere_host::FrameFunctionTicks());
  const std::vector<std::string> images = LinesOf("Image");
  ASSERT_EQ(2u, images.size());
  // Half the frame's size; the image's first row is the frame's last.
  std::vector<uint8_t> first;
  // Eight bytes are the first two pixels of row 23, the last of the 24 rows in the reduced frame.
  for (int32_t byte = 0; byte < 8; ++byte)
    first.push_back(premiere_host::PatternByte(premiere_host::SeedAt(3600), 23, byte));
  EXPECT_EQ("Image 3 -> 32x24 " + HexBytes(first), images[0]);
  EXPECT_EQ("NewImage width=32 height=24 format=22", LinesOf("NewImage").at(0));
}

// The hook calls the render selector from inside the open dialog. That render has to copy source
// to destination and leave the library alone, hence one copy and no Render line.
TEST_F(EditTest, RenderWhileTheDialogIsOpenCopiesTheSource) {
  auto effect = MakeEditEffect();
  struct Context {
    premiere_host::Effect* effect;
    // Starts at 1, so a 0 afterwards proves that the hook ran and the render succeeded.
    int16_t answer;
  } context = {effect.get(), 1};
  standin_.SetEditHook(
      [](void* pointer) {
        auto* c = static_cast<Context*>(pointer);
        c->answer = c->effect->Call(premiere::kSelectorRender);
      },
      &context);
  standin_.SetEditScript("hook; set 09");
  ASSERT_EQ(0, effect->Call(premiere::kSelectorSetup));
  EXPECT_EQ(0, context.answer);
  EXPECT_EQ(1, premiere_host::CopyCount());
  EXPECT_EQ(effect->source()->pixels, effect->destination()->pixels);
  EXPECT_TRUE(LinesOf("Render").empty());
}

// The counterpart of the test above: the dialog asks for a clip frame, the filter raises its
// fetching flag and calls the host, and the host renders through the same filter. With the flag
// up, the render must go to the library instead of being copied.
TEST_F(EditTest, RenderOfAClipFrameTheFilterAskedForRunsAtOnce) {
  auto effect = MakeEditEffect();
  effect->SetRecordBytes(RecordWithProject({0x3C}, 500));
  ASSERT_EQ(0, effect->Call(premiere::kSelectorRender));
  // Wiped so that the final check sees the pixels of the nested render and not those left from the
  // first one.
  std::fill(effect->destination()->pixels.begin(), effect->destination()->pixels.end(), 0);
  standin_.ClearLog();
  struct Context {
    premiere_host::Effect* effect;
    int16_t answer;
  } context = {effect.get(), 1};
  // The host renders the clip frame through the filter while the dialog
  // is open: that render is not copied through.
  premiere_host::Settings().duringClipFrame = [](void* pointer) {
    auto* c = static_cast<Context*>(pointer);
    c->answer = c->effect->Call(premiere::kSelectorRender);
  };
  premiere_host::Settings().duringClipFrameContext = &context;
  standin_.SetEditScript("frame 0 4 4");
  EXPECT_EQ(0, effect->Call(premiere::kSelectorSetup));
  // The settings outlive this test while the context is a local variable, so the hook must not
  // stay set.
  premiere_host::Settings().duringClipFrame = nullptr;
  EXPECT_EQ(0, context.answer);
  EXPECT_EQ(0, premiere_host::CopyCount());
  EXPECT_EQ(1u, LinesOf("Render").size());
  ExpectRenderedWithKey(*effect, 0x3C);
}

}  // namespace
