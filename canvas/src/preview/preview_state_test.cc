/*
 * Checks the preview state by driving it with a controllable settings store, media reader,
 * playback context and renderer, and comparing the calls they recorded and the pixels that reached
 * a sink. The first fixture needs no window: a test stores settings, builds a state, draws or
 * raises events, and then reads the call lists. The second puts the preview on a real window and
 * reads back screen pixels and update areas. The settings file and the library controls are shared
 * between tests, so each SetUp sets them again before a state is made.
 */
#include "canvas/preview_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "canvas/gadget.h"
#include "canvas/gadget_host.h"
#include "testing/canvas_test_support.h"
#include "canvaslogger/canvas_logger_controls.h"
#include "canvasmedia/media_controls.h"
#include "canvasmedia/playback_controls.h"
#include "canvasrenderer/renderer_controls.h"
#include "rzlibbase/base_context.h"
#include "rzlibbase/settings_controls.h"
#include "veltratandem/tandem_settings.h"
#include "veltratandem/veltratandem.h"

namespace canvas_test {
namespace {

using canvas_settings_ns::IDC_ZoomSettings;
using interface_kcom_ns::IDC_GUID;

// Handed to the settings library through an environment variable, and deleted before and after
// each test so that no stored value leaks into the next one.
constexpr char kSettingsFile[] = "canvas-preview-settings.ini";

// A settings object whose zoom interface answers what the test sets.
class T_TestZoom final : public IDC_ZoomSettings {
 public:
  // Answers only for the zoom interface's own id and counts the reference it hands out; any other
  // id gives -1 and leaves the output untouched.
  int32_t QueryInterface(const IDC_GUID* id, interface_kcom_ns::IDC_Unknown** out) override {
    if (std::memcmp(id, &kId.guid, sizeof *id) != 0) return -1;
    AddRef();
    *out = this;
    return 0;
  }
  uint32_t AddRef() override { return static_cast<uint32_t>(++count); }
  uint32_t Release() override { return static_cast<uint32_t>(--count); }  // lives on the test's stack
  // Frees nothing, for the same reason as Release: the object is a local variable of the test.
  void* DeletingDestructor(uint32_t) override { return this; }
  void ReadZoom(double* x, double* y) override { *x = *y = 1.0; }
  void ReadFrameSize(int32_t* w, int32_t* h) override {
    // Counting the reads shows whether a layout really ran, even when its result would look the
    // same.
    ++frame_reads;
    *w = frame_w;
    *h = frame_h;
  }
  void ReadInnerSize(int32_t* w, int32_t* h) override {
    *w = inner_w;
    *h = inner_h;
  }

  // Starts at 1 for the test's own reference, so 2 means the state holds one and a return to 1
  // means it gave it back.
  int32_t count = 1;
  int32_t frame_reads = 0;
  // With the inner size below, these defaults leave a margin of 20 on each axis, 10 on either side
  // at scale 1.
  int32_t frame_w = 200;
  int32_t frame_h = 100;
  int32_t inner_w = 180;
  int32_t inner_h = 80;
};

// What a sink was handed: the request and a copy of the image.
struct T_Written {
  T_PreviewRequest request;
  uint16_t kind;
  uint32_t width;
  uint32_t height;
  // 1 for a planar image, where every plane has one byte per pixel, so that the same size formula
  // fits both kinds.
  uint8_t bpp;
  std::vector<uint8_t> planes[3];

  // "r,g,b" at (x, y).
  std::string Pixel(int x, int y) const {
    // Takes rows to follow each other without padding, as WriteImage copied them.
    const size_t at = size_t(y) * width + x;
    if (kind == kImagePacked) {
      // A packed pixel stores blue first, so red is read from offset 2. In a planar image the
      // planes are red, green and blue in that order.
      const size_t p = at * bpp;
      return std::to_string(planes[0][p + 2]) + "," + std::to_string(planes[0][p + 1]) + "," +
             std::to_string(planes[0][p]);
    }
    return std::to_string(planes[0][at]) + "," + std::to_string(planes[1][at]) + "," + std::to_string(planes[2][at]);
  }
};

// Keeps every image it is given, so a test can look at pixels after the drawing call has returned.
class T_KeepingSink final : public IDC_ImageSink {
 public:
  // The pixels have to be copied: the drawing methods own the image and free it when they return.
  int32_t WriteImage(const T_PreviewRequest& request, const T_ImageBuffer* image) override {
    T_Written w{request, image->kind, image->width, image->height,
                image->kind == kImagePacked ? image->packed.bytes_per_pixel : uint8_t{1}, {}};
    const size_t bytes = size_t(image->width) * image->height * w.bpp;
    // A packed image has all its bytes in plane 0, and the other two vectors stay empty.
    for (int i = 0; i < (image->kind == kImagePacked ? 1 : 3); ++i) w.planes[i].assign(image->planes[i], image->planes[i] + bytes);
    written.push_back(std::move(w));
    return 1;
  }
  std::vector<T_Written> written;
};

// Formats an address with %p like the recorded calls do, so the two can be compared as text.
std::string PointerText(const void* p) {
  char text[32];
  snprintf(text, sizeof text, "%p", p);
  return text;
}

// The recorded renderer calls with the targets named T1, T2, ... (the known
// ones first, then each target a call made, in order) and null pointers
// "null".
std::vector<std::string> RendererCalls(std::vector<const void*> known = {}) {
  // Addresses change from run to run, so they are replaced by names before comparison. A first
  // pass collects the names, a second one rewrites the lines.
  std::vector<std::string> lines = RndRecordedCalls();
  std::vector<std::string> names;
  for (const void* p : known) names.push_back(PointerText(p));
  // The new target's address follows the arrow, as in "CreateTarget 0 null -> T1" once it is
  // renamed.
  for (const std::string& line : lines) {
    const size_t arrow = line.find("-> ");
    if (line.compare(0, 12, "CreateTarget") == 0 && arrow != std::string::npos) names.push_back(line.substr(arrow + 3));
  }
  const std::string null = PointerText(nullptr);
  for (std::string& line : lines) {
    std::string out;
    size_t from = 0;
    // Splits at single spaces. The last word ends at the end of the line, which moves from to one
    // past the size and so stops the loop.
    while (from <= line.size()) {
      size_t to = line.find(' ', from);
      if (to == std::string::npos) to = line.size();
      std::string token = line.substr(from, to - from);
      // The first match wins, so a target created at an address used before gets the earlier
      // target's name.
      auto it = std::find(names.begin(), names.end(), token);
      if (it != names.end()) {
        token = "T" + std::to_string(it - names.begin() + 1);
      } else if (token == null) {
        token = "null";
      }
      out += (out.empty() ? "" : " ") + token;
      from = to + 1;
    }
    line = out;
  }
  return lines;
}

// A call's name, and a command's number.
std::string CallShape(const std::string& line) {
  // "Command T1 45 ..." becomes "Command 45": the target is skipped and the number kept. Any other
  // call is cut down to its name, which lets a test compare the order of calls without their
  // arguments.
  const size_t space = line.find(' ');
  std::string name = line.substr(0, space);
  if (name == "Command") {
    const size_t number = line.find(' ', space + 1) + 1;
    name += " " + line.substr(number, line.find(' ', number) - number);
  }
  return name;
}

// Compares whole lines, while CountOf below matches only how a line begins.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
int CountOf(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; }));
}

// Every test builds its state as a local variable, so the state is gone by the time TearDown
// checks for leaks.
class PreviewStateTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateMemoryPools());
    DeleteFileA(kSettingsFile);
    SetEnvironmentVariableA("RZLIBBASE_SETTINGS", kSettingsFile);
    // Grants the capability the state asks for before it shows video frames; a test that needs it
    // missing withdraws it.
    RzLibBase_SetCapability(2, 0, 1);
    Veltra_SetApplicationType(0);
    // A source of 64 x 48 at 25 frames a second, with no default frame (-1) and valid information.
    Mdr_SetStandinSource(64, 48, 25.0, -1, 1);
    // A format of class 0x1000 leads to the software path. Tests of the renderer path set 0x3007
    // instead.
    Rnd_SetTargetDescription(0x1007, 3, 0, 0);
    Rnd_ClearCalls();
    Mdr_ClearCalls();
    Pbk_ClearCalls();
    // The count is a baseline and not assumed to be 0; TearDown expects exactly this number again.
    targets_ = Rnd_LiveTargets();
  }
  void TearDown() override {
    EXPECT_EQ(Rnd_LiveTargets(), targets_);
    EXPECT_EQ(Mdr_LiveReaders(), 0);
    DeleteFileA(kSettingsFile);
  }
  // Writes through the same section the state reads, so it has to run before the state is built,
  // or be followed by LoadPreviewSettings. A failed assertion in here leaves this helper, not the
  // calling test.
  static void Store(const char* key, int32_t value) {
    IDC_AutoSPtr<main_ns::T_SettingsSection> section = main_ns::OpenSettingsSection(Base(), kPreviewSection);
    ASSERT_TRUE(section);
    section->WriteInt(key, value);
  }
  static main_ns::T_Base* Base() { return RzLibBase_Base(); }

  int32_t targets_ = 0;
};

// No settings object is handed over, so the geometry is what the state starts with: 660 x 500 with
// a margin of 10. The mode is -1 until something has been drawn.
TEST_F(PreviewStateTest, StartsWithTheDefaultLookAndTheStoredSettings) {
  T_PreviewState state(Base());
  EXPECT_EQ(state.Picture().right, 660);
  EXPECT_EQ(state.Picture().bottom, 500);
  EXPECT_EQ(state.Inner().left, 10);
  EXPECT_EQ(state.Inner().bottom, 490);
  EXPECT_EQ(state.FrameRect()[2], 660);
  EXPECT_EQ(state.Mode(), -1);
  ASSERT_TRUE(state.LayoutBox());
  EXPECT_EQ(state.LayoutBox()->Right(), 660);
  struct Colour {
    T_PreviewColourIndex which;
    uint8_t value;
  };
  // The expected colours are greys, so one value per colour serves for the channels compared.
  for (const Colour& c : {Colour{kColourPicture, 140}, Colour{kColourMargin, 70}, Colour{kColourSurroundA, 13},
                          Colour{kColourSurroundB, 105}, Colour{kColourMarks, 13}}) {
    const T_PreviewColour& colour = state.Colour(c.which);
    EXPECT_EQ(colour.bytes[0], 0);
    EXPECT_EQ(colour.Red(), c.value);
    EXPECT_EQ(colour.Blue(), c.value);
  }
  // With the section there and nothing stored, the read defaults stand.
  EXPECT_EQ(state.OverlayMode(), 2);
  EXPECT_TRUE(state.ShowVideoFrame());
  EXPECT_TRUE(state.PatternFlag());
  EXPECT_TRUE(state.FullWindow());
  EXPECT_EQ(state.RendererKind(), 0);
}

// The same number is stored under both keys to show the two rules side by side: the overlay mode
// moves to the nearest limit, the renderer kind falls back to 0. So 7 gives 2 and 0, and -1 gives
// 0 and 0.
TEST_F(PreviewStateTest, SettingsOutOfRangeAreLimited) {
  struct Case {
    int32_t stored;
    int32_t overlay;
    int32_t kind;
  };
  for (const Case& c : {Case{7, 2, 0}, Case{-1, 0, 0}, Case{1, 1, 1}, Case{5, 2, 0}}) {
    SCOPED_TRACE(c.stored);
    Store(kKeyOverlayMode, c.stored);
    Store(kKeyRendererKind, c.stored);
    T_PreviewState state(Base());
    EXPECT_EQ(state.OverlayMode(), c.overlay);
    EXPECT_EQ(state.RendererKind(), c.kind);
  }
}

// Uses one state for both halves, since what matters is that a second load forgets the overrides
// of the first.
TEST_F(PreviewStateTest, ReloadingRestoresTheDefaultsBeforeApplyingOverrides) {
  Store("MarginColourOn", 1);
  Store(kKeyMarginColour, 0x00332211);  // a COLORREF: red in the lowest byte
  Store("PictureColourOn", 0);
  Store(kKeyPictureColour, 0x00FFFFFF);  // not enabled: stays default
  Store(kKeyPattern, 0);
  T_PreviewState state(Base());
  EXPECT_EQ(state.Colour(kColourMargin).Red(), 0x11);
  EXPECT_EQ(state.Colour(kColourMargin).Green(), 0x22);
  EXPECT_EQ(state.Colour(kColourMargin).Blue(), 0x33);
  EXPECT_EQ(state.Colour(kColourMarks).Red(), 0x11);  // the marks follow the margin
  EXPECT_EQ(state.Colour(kColourPicture).Red(), 140);
  EXPECT_FALSE(state.PatternFlag());

  // The colour itself stays in the store; turning off the switch alone must bring back the default
  // of 70, and 13 for the marks.
  Store("MarginColourOn", 0);
  Store(kKeyPattern, 1);
  // The flag is stored as 1 just below, so a false result can come only from the missing
  // capability.
  RzLibBase_SetCapability(2, 0, 0);  // no video frames without the capability
  Store(kKeyShowVideoFrame, 1);
  state.LoadPreviewSettings();
  EXPECT_EQ(state.Colour(kColourMargin).Red(), 70);
  EXPECT_EQ(state.Colour(kColourMarks).Red(), 13);
  EXPECT_TRUE(state.PatternFlag());
  EXPECT_FALSE(state.ShowVideoFrame());
}

TEST_F(PreviewStateTest, LayoutCentresTheInnerRectangleAtTheScaleInUse) {
  T_TestZoom zoom;
  T_PreviewState state(Base());
  state.SetSettingsObject(&zoom);
  // One reference is the test's, the other the state's.
  EXPECT_EQ(zoom.count, 2);
  state.SetScalePair(1.5, 1.5);
  // Neither the settings object nor the scale is followed by a layout here, so the test asks for
  // it.
  state.LayoutPreview();
  // 200 x 100 at 1.5: picture 0..300 x 0..150; inner 180 x 80 at 1.5 leaves
  // 30 on each axis, half of it on each side.
  EXPECT_EQ(state.Picture().right, 300);
  EXPECT_EQ(state.Picture().bottom, 150);
  EXPECT_EQ(state.Inner().left, 15);
  EXPECT_EQ(state.Inner().top, 15);
  EXPECT_EQ(state.Inner().right, 285);
  EXPECT_EQ(state.Inner().bottom, 135);
  EXPECT_EQ(state.FrameRect()[2], 200);
  EXPECT_EQ(state.FrameRect()[3], 100);
  EXPECT_EQ(state.LayoutScale()[0], 1.5);
  EXPECT_EQ(state.LayoutBox()->Right(), 300);
  EXPECT_EQ(zoom.count, 2);  // the interface was given back

  // After freezing, a layout at scale 1.0 would give a width of 200; the 300 that remains shows
  // the call did nothing.
  state.FreezeLayout();
  state.SetScalePair(1.0, 1.0);
  state.LayoutPreview();
  EXPECT_EQ(state.Picture().right, 300);
  state.SetSettingsObject(nullptr);
  EXPECT_EQ(zoom.count, 1);
}

// Draws twice at the same playback time and expects a single open, seek and decode, so the second
// picture has to come from the kept frame buffer.
TEST_F(PreviewStateTest, TheFrameOfThePlaybackTimeIsReadOnce) {
  T_PreviewState state(Base());
  PbkContext* context = Pbk_Create();
  // 2.5 s at 25 frames a second is 62.5, which is truncated to frame 62.
  const double time = 2.5;
  Pbk_SetProperty(context, kPbkTime, &time, sizeof time);
  // Calls the callback directly, as no target exists yet to raise the event.
  EXPECT_EQ(T_PreviewState::RendererEventCallback(state.CallbackRecord(), kEventGiveContext, context), 1);
  T_KeepingSink sink;
  state.DrawPreview({0, 0, 0, 0, 700, 520}, &sink);
  state.DrawPreview({0, 0, 0, 0, 700, 520}, &sink);
  const std::vector<std::string> calls = MdrRecordedCalls();
  EXPECT_EQ(CountOf(calls, "Open"), 1);
  EXPECT_TRUE(Has(calls, "SetSource \"canvas.preview.video\""));
  EXPECT_TRUE(Has(calls, "SetValue 1000"));
  EXPECT_EQ(CountOf(calls, "Seek"), 1);
  EXPECT_TRUE(Has(calls, "Seek 62"));
  EXPECT_EQ(CountOf(calls, "Decode"), 1);
  // 4103 is the decimal form of 0x1007, the format handed to the decoder.
  EXPECT_TRUE(Has(calls, "Decode 62 4103"));
  EXPECT_EQ(state.CurrentIndex(), 62);
  ASSERT_EQ(sink.written.size(), 2u);
  // Holds red in bits 16 to 23, green in the next eight and blue in the lowest.
  const uint32_t c = Mdr_FrameColour(62);
  const std::string frame = std::to_string(c >> 16) + "," + std::to_string((c >> 8) & 255) + "," + std::to_string(c & 255);
  // The middle of the 660 x 500 picture, inside the inner rectangle, where no margin colour is
  // mixed in. The second image is looked at because it used the kept frame.
  EXPECT_EQ(sink.written[1].Pixel(330, 250), frame);
  // The state never frees a given context, so the test does. The state still holds the pointer,
  // but nothing uses it after this.
  Pbk_Free(context);
}

// RenderSetup is not called, so there is neither a given nor an own context to ask for a time. A
// default of 7 is used as it is, and -1 becomes frame 0.
TEST_F(PreviewStateTest, WithoutAContextTheDefaultFrameOrFrameZeroIsShown) {
  struct Case {
    int64_t default_index;
    const char* seek;
  };
  for (const Case& c : {Case{-1, "Seek 0"}, Case{7, "Seek 7"}}) {
    Mdr_ClearCalls();
    Mdr_SetStandinSource(64, 48, 25.0, c.default_index, 1);
    T_PreviewState state(Base());
    ASSERT_TRUE(state.CurrentFrameImage());
    EXPECT_TRUE(Has(MdrRecordedCalls(), c.seek));
  }
}

// Each block builds a fresh state, so an open reader or a kept frame from one case cannot hide a
// failure in the next.
TEST_F(PreviewStateTest, FrameSourceFailures) {
  {
    SCOPED_TRACE("decode fails: no frame, and the next request tries again");
    T_PreviewState state(Base());
    // Fails a single decode, so the request after it can succeed and show that the index of -1 led
    // to another try.
    Mdr_FailCall("Decode", 1);
    EXPECT_EQ(state.CurrentFrameImage(), nullptr);
    EXPECT_EQ(state.CurrentIndex(), -1);
    EXPECT_NE(state.CurrentFrameImage(), nullptr);
    EXPECT_EQ(state.CurrentIndex(), 0);
  }
  {
    SCOPED_TRACE("invalid information: the reader is closed again");
    Mdr_SetStandinSource(64, 48, 25.0, -1, 0);
    T_PreviewState state(Base());
    // Calls the opening step directly to see its result. The reader must be closed by the time it
    // returns, not just when the state ends.
    EXPECT_FALSE(state.OpenFrameSource(2));
    EXPECT_EQ(Mdr_LiveReaders(), 0);
    EXPECT_EQ(state.CurrentFrameImage(), nullptr);
  }
  {
    SCOPED_TRACE("a frame size whose planes do not fit 32 bits is refused");
    Mdr_ClearCalls();
    // 70000 x 70000 is 4,900,000,000 bytes for a plane, above the 4,294,967,295 that fit in 32
    // bits. Both sides are positive, so it is the allocation that has to refuse.
    Mdr_SetStandinSource(70000, 70000, 25.0, -1, 1);
    T_PreviewState state(Base());
    EXPECT_EQ(state.CurrentFrameImage(), nullptr);
    EXPECT_FALSE(state.HasFrameBuffer());
    EXPECT_EQ(CountOf(MdrRecordedCalls(), "Decode"), 0);
  }
  {
    SCOPED_TRACE("video frames off: the source is never opened");
    Mdr_ClearCalls();
    Store(kKeyShowVideoFrame, 0);
    T_PreviewState state(Base());
    EXPECT_EQ(state.CurrentFrameImage(), nullptr);
    EXPECT_EQ(CountOf(MdrRecordedCalls(), "Open"), 0);
  }
}

// Covers a first setup, a repeated one and one whose target cannot be created.
TEST_F(PreviewStateTest, RenderSetupPushesFrameAndZoomIntoItsContext) {
  {
    T_PreviewState state(Base());
    state.SetZoom(2.0, 0.5);
    EXPECT_EQ(state.RenderSetup(), state.CallbackRecord());
    ASSERT_NE(state.OwnContext(), nullptr);
    ASSERT_NE(state.WindowTarget(), nullptr);
    EXPECT_EQ(Rnd_LiveTargets(), targets_ + 1);
    const std::vector<std::string> calls = PbkRecordedCalls();
    char context[32];
    snprintf(context, sizeof context, "%p", static_cast<void*>(state.OwnContext()));
    // Four integers, left, top, right and bottom, of the frame rectangle a state starts with; the
    // zoom pair follows as two doubles.
    EXPECT_TRUE(Has(calls, std::string("SetProperty ") + context + " 6 0 0 660 500"));
    EXPECT_TRUE(Has(calls, std::string("SetProperty ") + context + " 41 2 0.5"));
    // A second setup replaces the window target and releases the old one.
    RndTarget* first = state.WindowTarget();
    EXPECT_TRUE(state.RenderSetup());
    // The two addresses can be compared safely because the new target is created while the first
    // is still alive.
    EXPECT_NE(state.WindowTarget(), first);
    EXPECT_EQ(Rnd_LiveTargets(), targets_ + 1);
  }
  // The state above has gone out of scope, and its own context must have gone with it.
  EXPECT_EQ(Pbk_LiveContexts(), 0);
  T_PreviewState state(Base());
  Rnd_FailCall("CreateTarget", 1);
  EXPECT_EQ(state.RenderSetup(), nullptr);
  EXPECT_EQ(state.WindowTarget(), nullptr);
}

// Goes through the events in one sequence on one window target. The target-gone event comes last,
// because after it there is no target to raise anything on.
TEST_F(PreviewStateTest, RendererEvents) {
  T_TestZoom zoom;
  T_PreviewState state(Base());
  state.SetSettingsObject(&zoom);
  RndCallbackRecord* record = state.RenderSetup();
  ASSERT_TRUE(record);
  RndTarget* target = state.WindowTarget();

  // 43: the render scale; a new layout only when it differs from the
  // layout's pair.
  state.LayoutPreview();
  const int32_t reads = zoom.frame_reads;
  // The same pair the layout used, so the frame size must not be read again.
  double same[2] = {1.0, 1.0};
  EXPECT_EQ(Rnd_RaiseEvent(target, kEventScale, same), 1);
  EXPECT_EQ(zoom.frame_reads, reads);
  double twice[2] = {2.0, 2.0};
  EXPECT_EQ(Rnd_RaiseEvent(target, kEventScale, twice), 1);
  EXPECT_EQ(zoom.frame_reads, reads + 1);
  // The frame width of 200 at the new scale of 2.0.
  EXPECT_EQ(state.Picture().right, 400);
  EXPECT_EQ(state.ScaleInUse()[0], 2.0);

  // 25, 26, 27: the context given, asked, and pushed and forgotten.
  PbkContext* given = Pbk_Create();
  EXPECT_EQ(Rnd_RaiseEvent(target, kEventGiveContext, given), 1);
  EXPECT_EQ(Rnd_RaiseEvent(target, kEventAskContext, nullptr), reinterpret_cast<intptr_t>(given));
  Rnd_ClearCalls();
  // The recorder answers a command with 0x100 plus its number, so this value proves that the event
  // was passed on after the state's own handling.
  EXPECT_EQ(Rnd_RaiseEvent(target, kEventPushContext, nullptr), 0x100 + kEventPushContext);  // then forwarded
  EXPECT_EQ(state.GivenContext(), nullptr);
  // With the given context forgotten, the state answers with the one made in RenderSetup.
  EXPECT_EQ(Rnd_RaiseEvent(target, kEventAskContext, nullptr), reinterpret_cast<intptr_t>(state.OwnContext()));
  Pbk_Free(given);

  // Others go to the window target's command interface.
  EXPECT_EQ(Rnd_RaiseEvent(target, 99, nullptr), 0x100 + 99);
  EXPECT_TRUE(Has(RendererCalls({target}), "Command T1 99 null"));

  // 3: logged, answered 0.
  Logger_ClearRecords();
  // Unlike an unknown event, an error is not passed on, hence the plain 0.
  EXPECT_EQ(Rnd_RaiseEvent(target, kEventError, nullptr), 0);
  EXPECT_NE(LoggedRecords().find("renderer reports an error"), std::string::npos);

  // 2: the window target goes, the render scale is (1, 1) again and other
  // events have nobody to go to.
  EXPECT_EQ(Rnd_RaiseEvent(target, kEventTargetGone, nullptr), 1);
  EXPECT_EQ(state.WindowTarget(), nullptr);
  EXPECT_EQ(Rnd_LiveTargets(), targets_);
  EXPECT_EQ(state.RenderScale()[0], 1.0);
  // The target is gone, so the callback is called directly. The record is a member of the state
  // and still valid.
  EXPECT_EQ(T_PreviewState::RendererEventCallback(record, 99, nullptr), 0);
  state.SetSettingsObject(nullptr);
}

// No RenderSetup, so the picture goes through a temporary target. The exact call list also shows
// that the target is released at the end.
TEST_F(PreviewStateTest, SoftwarePathDrawsIntoAPlanarImageThroughATemporaryTarget) {
  Store(kKeyShowVideoFrame, 0);
  T_PreviewState state(Base());
  state.SetOrigin(-20, -30);
  T_KeepingSink sink;
  state.DrawPreview({5, 6, 40, 50, 100, 80}, &sink);
  // The image point is origin plus source: -20 + 5 = -15 and -30 + 6 = -24. The image is one pixel
  // larger each way than the 100 x 80 asked for, and 24 is the size of the description in bytes.
  EXPECT_EQ(RendererCalls(), (std::vector<std::string>{
                                 "CreateTarget 0 null -> T1",
                                 "Describe T1 24 7 101 81",
                                 "SetScale T1 1 1",
                                 "DrawImage T1 -15 -24 0x20001007 101x81/0",
                                 "Command T1 2 null",
                             }));
  EXPECT_EQ(state.Mode(), 0);
  ASSERT_EQ(sink.written.size(), 1u);
  const T_Written& out = sink.written[0];
  EXPECT_EQ(out.kind, kImagePlanar);
  // The image already starts at the source point, so the sink sees source 0 while the destination
  // passes through unchanged.
  EXPECT_EQ(out.request.source_x, 0);
  EXPECT_EQ(out.request.dest_x, 40);
  EXPECT_EQ(out.request.dest_y, 50);
  EXPECT_EQ(out.request.width, 100);
  EXPECT_EQ(out.request.height, 80);
  // Image (0, 0) is picture point (-15, -24): full surround; (15, 24) is
  // the picture's corner, inside the wide margin band: blended.
  EXPECT_EQ(out.Pixel(0, 0), "105,105,105");
  // Picture point (-1, 36), the last column before the picture begins.
  EXPECT_EQ(out.Pixel(14, 60), "105,105,105");
  EXPECT_EQ(out.Pixel(15, 40), "105,105,105");  // (140 + 70) / 2
  // Picture point (25, 26), beyond the margin of 10 on both axes.
  EXPECT_EQ(out.Pixel(40, 50), "140,140,140");  // inside the inner rectangle
}

// Both failures must leave the sink empty. The first is a failed description, the second a format
// whose class 0x2000 belongs to neither path.
TEST_F(PreviewStateTest, DescriptionFailureAndUnknownClassesDrawNothing) {
  T_PreviewState state(Base());
  T_KeepingSink sink;
  Rnd_FailCall("Describe", 1);
  state.DrawPreview({0, 0, 0, 0, 10, 10}, &sink);
  Rnd_SetTargetDescription(0x2007, 4, 0, 0);
  Logger_ClearRecords();
  state.DrawPreview({0, 0, 0, 0, 10, 10}, &sink);
  EXPECT_TRUE(sink.written.empty());
  EXPECT_NE(LoggedRecords().find("format 0x2007 is not drawn"), std::string::npos);
  // The release is the only command sent to a target that is not drawn into, so two draws give two
  // commands.
  EXPECT_EQ(CountOf(RndRecordedCalls(), "Command"), 2);  // both temporary targets released
}

// Runs both settings with the same request. Clipping gives mode 1 and full window mode 0, and both
// draw straight into the window target.
TEST_F(PreviewStateTest, AWindowTargetClipsToThePictureUnlessFullWindow) {
  for (int32_t full : {0, 1}) {
    SCOPED_TRACE(full);
    Store(kKeyFullWindow, full);
    T_PreviewState state(Base());
    state.SetOrigin(-8, -20);
    ASSERT_TRUE(state.RenderSetup());
    Rnd_ClearCalls();
    T_KeepingSink sink;
    state.DrawPreview({3, 4, 0, 0, 50, 40}, &sink);
    const std::vector<std::string> calls = RendererCalls({state.WindowTarget()});
    ASSERT_GE(calls.size(), 2u);
    if (full) {
      EXPECT_EQ(calls[0], "EnableClip T1 0");
      EXPECT_EQ(state.Mode(), 0);
    } else {
      // Origin plus source is (-8 + 3, -20 + 4) = (-5, -16). Subtracting it from the picture
      // 0..660 x 0..500 gives 5, 16, 665 and 516.
      EXPECT_EQ(calls[0], "SetClip T1 5 16 665 516");
      EXPECT_EQ(calls[1], "EnableClip T1 1");
      EXPECT_EQ(state.Mode(), 1);
    }
    EXPECT_EQ(CountOf(calls, "CreateTarget"), 0);
    EXPECT_EQ(sink.written.size(), 1u);
  }
}

// Clipping selects mode 1, and with the pattern and the overlay at their read defaults every
// optional step of that mode runs.
TEST_F(PreviewStateTest, RendererPathStyleBDrawsStripsAndHandsTheImageOver) {
  Rnd_SetTargetDescription(0x3007, 4, 0, 0);
  Store(kKeyFullWindow, 0);
  Store(kKeyShowVideoFrame, 0);
  T_PreviewState state(Base());
  ASSERT_TRUE(state.RenderSetup());
  // Drops the calls of the setup, so the indexes below count from the start of the drawing.
  Rnd_ClearCalls();
  T_KeepingSink sink;
  state.DrawPreview({0, 0, 0, 0, 30, 20}, &sink);
  const std::vector<std::string> calls = RendererCalls({state.WindowTarget()});
  std::vector<std::string> names;
  for (const std::string& c : calls) names.push_back(CallShape(c));
  // The order carries the meaning: the surround ring comes before the pattern commands, then the
  // blended margin and its solid line, and the image last.
  EXPECT_EQ(names, (std::vector<std::string>{"SetClip", "EnableClip", "Describe", "SetScale", "SetClearColour", "Buffer",
                                             "Buffer", "Begin", "SetBlend", "DrawStrip", "Command 45", "Command 52",
                                             "Command 57", "Command 59", "Command 58", "Command 44", "Command 4",
                                             "Command 46", "SetBlend", "DrawStrip", "DrawStrip", "SetBlend",
                                             "DrawImage"}));
  EXPECT_TRUE(Has(calls, "SetClearColour T1 140 140 140 255"));
  EXPECT_TRUE(Has(calls, "Buffer T1 2"));
  // Ten vertices mark a ring; a plain rectangle would have four.
  EXPECT_EQ(calls[9].substr(0, 15), "DrawStrip T1 10");
  EXPECT_TRUE(Has(calls, "DrawImage T1 0 0 0x10003007 31x21/4"));
  // Blend state 2 comes before the two margin strips, and entry 21 sets it back to 0 for the
  // image.
  EXPECT_EQ(calls[18], "SetBlend T1 2");
  EXPECT_EQ(calls[21], "SetBlend T1 0");
  ASSERT_EQ(sink.written.size(), 1u);
  EXPECT_EQ(sink.written[0].kind, kImagePacked);
  EXPECT_EQ(sink.written[0].request.width, 30);
}

// Without a window target the drawing is in mode 0, where the crosshair and the guides are added
// after the image has been handed over.
TEST_F(PreviewStateTest, RendererPathStyleADrawsIntoThePackedImage) {
  Rnd_SetTargetDescription(0x3007, 4, 0, 0);
  Store(kKeyShowVideoFrame, 0);
  // Without the pattern the picture is one flat colour, so a single pixel is enough to check the
  // fill.
  Store(kKeyPattern, 0);
  Veltra_SetApplicationType(2);
  T_PreviewState state(Base());
  state.SetOrigin(-10, -10);
  T_KeepingSink sink;
  state.DrawPreview({0, 0, 0, 0, 700, 520}, &sink);
  // Set back before the checks, since a failing ASSERT would leave the test early.
  Veltra_SetApplicationType(0);
  EXPECT_TRUE(Has(RendererCalls(), "DrawImage T1 -10 -10 0x20003007 701x521/4"));
  // Style A paints into the image's own pixels and must not send strips to the target.
  EXPECT_EQ(CountOf(RndRecordedCalls(), "DrawStrip"), 0);
  ASSERT_EQ(sink.written.size(), 1u);
  const T_Written& out = sink.written[0];
  EXPECT_EQ(out.Pixel(0, 0), "105,105,105");      // outside the picture, mode 0
  EXPECT_EQ(out.Pixel(100, 100), "140,140,140");  // the picture fill
  // With the origin at -10, image point (340, 260) is picture point (330, 250), the middle of 660
  // x 500.
  EXPECT_EQ(out.Pixel(340, 260), "13,13,13");     // the crosshair's centre, drawn after
  EXPECT_EQ(out.Pixel(10, 300), "13,13,13");      // the guide at the picture's left
}

// Makes the state hold a settings reference, a target, a context, a reader and a frame before it
// ends. The targets are checked in TearDown.
TEST_F(PreviewStateTest, DestructionReleasesEverything) {
  T_TestZoom zoom;
  {
    T_PreviewState state(Base());
    state.SetSettingsObject(&zoom);
    ASSERT_TRUE(state.RenderSetup());
    ASSERT_TRUE(state.CurrentFrameImage());
    EXPECT_EQ(Mdr_LiveReaders(), 1);
  }
  EXPECT_EQ(zoom.count, 1);
  EXPECT_EQ(Mdr_LiveReaders(), 0);
  EXPECT_EQ(Pbk_LiveContexts(), 0);
}

// ---------------------------------------------------------------------------
// On screen

// The pixel once the screen shows `expected` there, or the last one read
// after three seconds: the X server shows what Wine drew a little later on
// a busy machine.
COLORREF SettledPixel(T_TestWindow& window, int x, int y, COLORREF expected) {
  // Tries up to 60 times at intervals of 50 ms. On a timeout the wrong colour is returned, so the
  // caller's comparison fails and shows it.
  COLORREF pixel = window.Pixel(x, y);
  for (int waited = 0; pixel != expected && waited < 3000; waited += 50) {
    window.Settle();
    Sleep(50);
    pixel = window.Pixel(x, y);
  }
  return pixel;
}

// Has a real window with a gadget host, which the invalidation paths of the state need.
class PreviewWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateMemoryPools());
    DeleteFileA(kSettingsFile);
    SetEnvironmentVariableA("RZLIBBASE_SETTINGS", kSettingsFile);
    RzLibBase_SetCapability(2, 0, 1);
    Mdr_SetStandinSource(64, 48, 25.0, -1, 1);
    Rnd_SetTargetDescription(0x1007, 3, 0, 0);
    host_ = T_GadgetHost::Create(&window_);
    ASSERT_TRUE(host_);
    window_.SetHost(host_.Get());
  }
  void TearDown() override {
    // The host is declared after the window and so destroyed before it; the window must not keep a
    // pointer to it.
    window_.SetHost(nullptr);
    DeleteFileA(kSettingsFile);
  }

  T_TestWindow window_;
  T_Own<T_GadgetHost> host_;
};

TEST_F(PreviewWindowTest, ThePreviewShapeShowsTheFrameInsideItsSurround) {
  T_TestZoom zoom;
  // The frame has the size of the video source, 64 x 48. The inner size of 48 x 32 leaves 16 on
  // each axis, 8 on either side.
  zoom.frame_w = 64;
  zoom.frame_h = 48;
  zoom.inner_w = 48;
  zoom.inner_h = 32;
  {
    T_PreviewState state(RzLibBase_Base());
    state.SetSettingsObject(&zoom);
    state.SetCanvasWindow(host_.Get());
    state.LayoutPreview();  // picture 0..64 x 0..48, inner 8..56 x 8..40
    state.SetOrigin(-20, -30);  // the picture's corner at window (20, 30)
    // The shape takes over the preview object, which points back at the state, so the shape has to
    // go before the state does.
    T_Own<T_PreviewShape> shape = CreatePreviewShape(host_.Get(), state.NewPreviewObject());
    ASSERT_TRUE(shape);
    shape->SetShapeBox(T_GadRect::CreateRect(0, 0, 199, 149));
    T_Own<T_Gadget> gadget = host_->CreateGadget(0);
    gadget->SetModel(std::move(shape));
    gadget->SetVisible(true);
    host_->FlushInvalidation();
    window_.Settle();

    const uint32_t c = Mdr_FrameColour(0);
    const COLORREF frame = RGB(c >> 16, (c >> 8) & 255, c & 255);
    // The margin band left of the inner rectangle is blended half with the
    // margin colour (70, 70, 70).
    const COLORREF band = RGB(((c >> 16) + 70) / 2, (((c >> 8) & 255) + 70) / 2, ((c & 255) + 70) / 2);
    // Coordinates are written as the picture's corner (20, 30) plus a point within the picture.
    struct Probe {
      const char* what;
      int x;
      int y;
      COLORREF colour;
    };
    const Probe probes[] = {
        {"inside the inner rectangle", 20 + 32, 30 + 24, frame},
        {"near its corner", 20 + 10, 30 + 10, frame},
        {"outside the picture", 5, 5, RGB(105, 105, 105)},
        {"right of and below it", 150, 120, RGB(105, 105, 105)},
        {"the window's last pixel", 199, 149, RGB(105, 105, 105)},
        {"the left margin band", 20 + 2, 30 + 24, band},
    };
    for (const Probe& p : probes) EXPECT_EQ(SettledPixel(window_, p.x, p.y, p.colour), p.colour) << p.what;
    CreateDirectoryA(CANVAS_TEST_RESULTS_DIR, nullptr);
    EXPECT_TRUE(window_.WriteBitmap(CANVAS_TEST_RESULTS_DIR "canvas_preview.bmp"));
    // Ends the gadget and its shape while the state they draw through is still alive.
    gadget.Release();
    state.SetSettingsObject(nullptr);
  }
}

// The area repainted depends on the mode of the last drawing, so each case has to draw once before
// it raises the event.
TEST_F(PreviewWindowTest, RedrawEventRepaintsThePictureWhenClippedElseTheWindow) {
  T_TestZoom zoom;
  zoom.frame_w = 64;
  zoom.frame_h = 48;
  struct Case {
    int32_t full_window;
    RECT repainted;
  };
  // The host's update areas: gadget coordinates grown by the painter's
  // one-pixel margin.
  for (const Case& c : {Case{0, RECT{-1, -1, 65, 49}}, Case{1, RECT{-1, -1, 200, 150}}}) {
    SCOPED_TRACE(c.full_window);
    IDC_AutoSPtr<main_ns::T_SettingsSection> section = main_ns::OpenSettingsSection(RzLibBase_Base(), kPreviewSection);
    section->WriteInt(kKeyFullWindow, c.full_window);
    T_PreviewState state(RzLibBase_Base());
    state.SetSettingsObject(&zoom);
    state.SetCanvasWindow(host_.Get());
    state.LayoutPreview();
    ASSERT_TRUE(state.RenderSetup());
    T_KeepingSink sink;
    state.DrawPreview({0, 0, 0, 0, 10, 10}, &sink);  // mode 1 unless full window
    // Clears the repaint that the layout requested; otherwise it would be counted with the area
    // the event asks for.
    host_->FlushInvalidation();  // what the layout asked for
    window_.Settle();
    EXPECT_EQ(Rnd_RaiseEvent(state.WindowTarget(), kEventRedraw, nullptr), 1);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    ASSERT_EQ(window_.updates.size(), 1u);
    // When clipped, the picture 0..64 x 0..48 grown by one pixel gives -1..65 x -1..49. Otherwise
    // the 200 x 150 window is repainted.
    EXPECT_EQ(Text(window_.updates[0]), Text(c.repainted));
    state.SetSettingsObject(nullptr);
  }
}

}  // namespace
}  // namespace canvas_test
