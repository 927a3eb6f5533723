// The flat interface's conversions as they reach the document: the exports
// called in this process over the library's own classes.
#include <windows.h>

#include "canvas/element_makers.h"
#include "canvas/scene_document.h"
#include "canvas_editor/canvas_editor.h"
#include "gtest/gtest.h"

// Declared by hand under its C++ side name, since the exported name BeginPath collides with GDI's.
// The signature must match the definition, because C linkage does not encode the parameter types.
extern "C" int32_t CanvasEditor_BeginPath(CanvasDocument d, int32_t id, int32_t closed);

namespace {

using canvas_ns::T_AppearanceRecord;
using canvas_ns::T_SceneDocument;

// Gives each test a fresh document holding element 1, an open path of three points, and reads
// results back through the class behind the handle.
class FlatDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    // The makers are installed before the document exists, as building the path's element depends
    // on them; TearDown clears them only after the document is released.
    canvas_ns::SetElementMakers(canvas_ns::SceneElementMakers());
    document_ = NewSceneDocument();
    ASSERT_NE(document_, nullptr);
    ASSERT_EQ(CanvasEditor_BeginPath(document_, 1, 0), 1);
    AddPoint(document_, 10, 10);
    AddPoint(document_, 60, 10);
    AddPoint(document_, 60, 40);
    ASSERT_EQ(EndElement(document_, 0, 0, 0), 1);
  }
  void TearDown() override {
    ReleaseObject(document_);
    canvas_ns::SetElementMakers(nullptr);
  }
  T_SceneDocument* Doc() const { return reinterpret_cast<T_SceneDocument*>(document_); }
  // Expects the id to exist, as the result of FindElement is used without a test.
  T_AppearanceRecord Record(int32_t id, int index) const { return Doc()->FindElement(id)->Record(index); }

  CanvasDocument document_ = nullptr;
};

TEST_F(FlatDocument, ColoursAreStoredAsARGBBytes) {
  struct Case {
    const char* what;
    int32_t (*set)(CanvasDocument, int32_t);
    uint8_t a, r, g, b;
  };
  // Expected bytes are listed alpha first while the calls pass alpha last. In the second row red
  // 2.0 scales to 510 and keeps 254, and alpha 0.5 gives 127.
  const Case cases[] = {
      {"doubles", [](CanvasDocument d, int32_t id) { return SetElementColorF(d, id, 1.0, 0.5, 0.0, 1.0); }, 255, 255, 127, 0},
      {"doubles past 1", [](CanvasDocument d, int32_t id) { return SetElementColorFAt(d, id, 2.0, 0.0, 1.0, 0.5, 0); }, 127, 254, 0, 255},
      {"integers by low byte", [](CanvasDocument d, int32_t id) { return SetElementColorAt(d, id, 0x112, 0x134, -1, 0x180, 0); }, 0x80, 0x12, 0x34, 0xFF},
      {"opaque", [](CanvasDocument d, int32_t id) { return SetElementColorOpaqueAt(d, id, 1, 2, 3, 0); }, 255, 1, 2, 3},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.set(document_, 1), 1) << c.what;
    const T_AppearanceRecord record = Record(1, 0);
    EXPECT_EQ(record.a, c.a) << c.what;
    EXPECT_EQ(record.r, c.r) << c.what;
    EXPECT_EQ(record.g, c.g) << c.what;
    EXPECT_EQ(record.b, c.b) << c.what;
  }
}

TEST_F(FlatDocument, DrawColourHasFullAlphaAndFlagsAreZeroOrOne) {
  struct Case {
    int32_t (*set)(CanvasDocument);
    uint8_t argb[4];
  };
  // 0.2 times 255 gives 51, 0x101 keeps 1, and 300 - 256 leaves 44.
  const Case cases[] = {
      {[](CanvasDocument d) { return SetDrawColorF(d, 0.0, 1.0, 0.2); }, {255, 0, 255, 51}},
      {[](CanvasDocument d) { return SetDrawColor(d, 0x101, 7, 300); }, {255, 1, 7, 44}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.set(document_), 1);
    const uint8_t* colour = Doc()->DrawingState().colour;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(colour[i], c.argb[i]) << i;
  }
  // 42 shows that a nonzero flag of any size selects, while the query still answers exactly 1.
  ASSERT_EQ(SelectElement(document_, 1, 42), 1);
  EXPECT_EQ(IsElementSelected(document_, 1), 1);
  EXPECT_EQ(CountSelected(document_), 1);
  EXPECT_EQ(NextSelectedId(document_, -1), 1);
  SelectElement(document_, 1, 0);
  EXPECT_EQ(IsElementSelected(document_, 1), 0);
}

TEST_F(FlatDocument, PlaceElementBetweenNeighboursAndTheLastErrorWord) {
  CanvasEditor_BeginPath(document_, 2, 0);
  AddPoint(document_, 0, 0);
  EndElement(document_, 0, 0, 0);
  // Depths 2 and 6 are the two neighbours for the placements of element 3 below.
  SetElementDepth(document_, 1, 2.0);
  SetElementDepth(document_, 2, 6.0);
  CanvasEditor_BeginPath(document_, 3, 0);
  AddPoint(document_, 0, 0);
  EndElement(document_, 0, 0, 0);

  // Null documents mean the element's own: (2 + 6) * 0.5 = 4.
  EXPECT_EQ(PlaceElementBetween(document_, 3, nullptr, 1, nullptr, 2), 1);
  EXPECT_FLOAT_EQ(Doc()->GetElementDepth(3), 4.0f);
  // Id -1 leaves only the neighbour at 6, so the depth is one step above it, 7.
  EXPECT_EQ(PlaceElementBetween(document_, 3, nullptr, 2, nullptr, -1), 1);
  EXPECT_FLOAT_EQ(Doc()->GetElementDepth(3), 7.0f);
  // Element 99 does not exist, which leaves only the second neighbour at 2 and a depth one step
  // below it, 1.
  EXPECT_EQ(PlaceElementBetween(document_, 3, nullptr, 99, document_, 1), 1);
  EXPECT_FLOAT_EQ(Doc()->GetElementDepth(3), 1.0f);

  // With neither neighbour found the call answers 0 and sets 3, and the depth from the step before
  // remains.
  EXPECT_EQ(PlaceElementBetween(document_, 3, nullptr, 99, nullptr, -1), 0);
  EXPECT_EQ(QueryLastError(), 3);
  EXPECT_FLOAT_EQ(Doc()->GetElementDepth(3), 1.0f) << "no neighbour: the depth stays";
  // The null matrix is refused with 0, yet the word left at 3 above is cleared.
  EXPECT_EQ(SetDocumentTransform(document_, nullptr), 0);
  EXPECT_EQ(QueryLastError(), 0) << "every document wrapper resets the word";
}

}  // namespace
