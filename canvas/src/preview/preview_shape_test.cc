#include "canvas/preview_shape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "canvas/gadget_host.h"
#include "testing/canvas_test_support.h"

namespace canvas_test {
namespace {

using Image = T_ObjectHolder<T_ImageBuffer>;

// One SetDIBitsToDevice call as the sink made it.
struct T_BitsCall {
  int x;
  int y;
  DWORD w;
  DWORD h;
  UINT lines;
  LONG header_width;
  LONG header_height;
  WORD bits;
  const void* data;
  std::vector<uint8_t> first_row;  // the first row of the bits, as sent
};

class T_RecordingSink : public T_DibSink {
 public:
  using T_DibSink::T_DibSink;
  std::vector<T_BitsCall> calls;

 protected:
  int SetBits(HDC, int x, int y, DWORD w, DWORD h, int, int, UINT, UINT lines, const void* bits,
              const BITMAPINFO* info) override {
    const BITMAPINFOHEADER& hd = info->bmiHeader;
    const size_t row = size_t{static_cast<DWORD>(hd.biWidth)} * (hd.biBitCount / 8);
    const auto* bytes = static_cast<const uint8_t*>(bits);
    calls.push_back({x, y, w, h, lines, hd.biWidth, hd.biHeight, hd.biBitCount, bits,
                     std::vector<uint8_t>(bytes, bytes + row)});
    return static_cast<int>(lines);
  }
};

// A planar image whose row y has red y, green 1, blue 2.
Image RowNumbered(uint32_t w, uint32_t h) {
  Image image = AllocImageBuffer(w, h);
  if (!image) return image;
  for (uint32_t y = 0; y < h; ++y) {
    std::memset(image->At(0, 0, static_cast<int32_t>(y)), static_cast<int>(y), w);
    std::memset(image->At(1, 0, static_cast<int32_t>(y)), 1, w);
    std::memset(image->At(2, 0, static_cast<int32_t>(y)), 2, w);
  }
  return image;
}

// A packed image whose row y has every byte y.
Image PackedRows(uint32_t w, uint32_t h, uint8_t bpp) {
  Image image = NewPackedImage(w, h, bpp);
  if (!image) return image;
  for (uint32_t y = 0; y < h; ++y) std::memset(image->PackedAt(0, static_cast<int32_t>(y)), static_cast<int>(y), size_t{w} * bpp);
  return image;
}

class DibSinkTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateMemoryPools()); }
};

TEST_F(DibSinkTest, PlanarImageGoesOutBottomUpInBandsOf32Rows) {
  Image image = RowNumbered(5, 70);
  T_RecordingSink sink(5, 70, nullptr, 5);
  EXPECT_EQ(sink.WriteImage({0, 0, 10, 100, 5, 70}, image.Get()), 6);
  ASSERT_EQ(sink.calls.size(), 3u);
  struct Band {
    int y;
    UINT rows;
  };
  const Band bands[] = {{100 + 38, 32}, {100 + 6, 32}, {100 + 0, 6}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const T_BitsCall& call = sink.calls[i];
    EXPECT_EQ(call.x, 10);
    EXPECT_EQ(call.y, bands[i].y);
    EXPECT_EQ(call.w, 5u);
    EXPECT_EQ(call.h, bands[i].rows);
    EXPECT_EQ(call.lines, bands[i].rows);
    EXPECT_EQ(call.header_width, 8);  // rounded up to 4
    EXPECT_EQ(call.header_height, 32);
    EXPECT_EQ(call.bits, 24);
    // The first row sent is the band's bottom row, as blue, green, red.
    const uint8_t bottom = static_cast<uint8_t>(bands[i].y - 100 + bands[i].rows - 1);
    EXPECT_EQ(call.first_row[0], 2);
    EXPECT_EQ(call.first_row[1], 1);
    EXPECT_EQ(call.first_row[2], bottom);
  }
}

TEST_F(DibSinkTest, OnePixelRequestUsesHeaderWidth4AndA512ByteBuffer) {
  Image image = RowNumbered(1, 1);
  T_RecordingSink sink(1, 1, nullptr, 1);
  EXPECT_EQ(sink.BufferSize(), 512);
  EXPECT_FALSE(sink.HasBuffer());
  sink.WriteImage({0, 0, 0, 0, 1, 1}, image.Get());
  ASSERT_EQ(sink.calls.size(), 1u);
  EXPECT_EQ(sink.calls[0].header_width, 4);
  EXPECT_TRUE(sink.HasBuffer());
}

TEST_F(DibSinkTest, PackedRowsOfWholeWordsGoInOneCallElseInTopDownBands) {
  // 1000 x 3 bytes is a multiple of 4: one call from the image's memory.
  Image aligned = PackedRows(1000, 40, 3);
  T_RecordingSink one(1000, 40, nullptr, 1000);
  one.WriteImage({0, 0, 5, 6, 1000, 40}, aligned.Get());
  ASSERT_EQ(one.calls.size(), 1u);
  EXPECT_EQ(one.calls[0].data, aligned->planes[0]);
  EXPECT_EQ(one.calls[0].header_width, 1000);
  EXPECT_EQ(one.calls[0].header_height, -40);
  EXPECT_EQ(one.calls[0].bits, 24);
  EXPECT_EQ(one.calls[0].lines, 40u);
  EXPECT_FALSE(one.HasBuffer());

  // 1001 x 3 = 3003 is not: bands of 32 rows from the top, copied.
  Image odd = PackedRows(1001, 40, 3);
  T_RecordingSink banded(1001, 40, nullptr, 1001);
  banded.WriteImage({0, 0, 5, 6, 1001, 40}, odd.Get());
  ASSERT_EQ(banded.calls.size(), 2u);
  EXPECT_EQ(banded.calls[0].y, 6);
  EXPECT_EQ(banded.calls[0].lines, 32u);
  EXPECT_EQ(banded.calls[1].y, 6 + 32);
  EXPECT_EQ(banded.calls[1].lines, 8u);
  for (const T_BitsCall& call : banded.calls) {
    EXPECT_EQ(call.header_width, 1004);
    EXPECT_EQ(call.header_height, -32);
    EXPECT_NE(call.data, odd->planes[0]);
  }
  EXPECT_EQ(banded.calls[1].first_row[0], 32);  // the second band starts at row 32
}

TEST_F(DibSinkTest, UnsupportedImagesAreAnsweredWithACodeAndNotDrawn) {
  T_RecordingSink sink(4, 4, nullptr, 4);
  Image packed = PackedRows(4, 4, 4);
  packed->packed.format = 66060;
  EXPECT_EQ(sink.WriteImage({0, 0, 0, 0, 4, 4}, packed.Get()), 9);
  packed->packed.format = kPackedFormatAlt;
  EXPECT_NE(sink.WriteImage({0, 0, 0, 0, 4, 4}, packed.Get()), 0);
  EXPECT_EQ(sink.calls.size(), 1u);  // the alternative format is drawn

  // The band buffer holds 4-byte pixels at most: a pixel size the renderer
  // described otherwise is refused, not copied past the buffer.
  sink.calls.clear();
  for (uint8_t bpp : {2, 6, 8}) {
    Image other = PackedRows(3, 4, bpp);
    EXPECT_EQ(sink.WriteImage({0, 0, 0, 0, 3, 4}, other.Get()), T_DibSink::kUnsupportedPixelSize) << int(bpp);
  }
  // A request larger than the image (a renderer that described less than
  // it was asked for) is cut to the image.
  Image small = PackedRows(5, 3, 3);
  EXPECT_EQ(sink.WriteImage({0, 0, 0, 0, 40, 40}, small.Get()), 3);
  ASSERT_EQ(sink.calls.size(), 1u);
  EXPECT_EQ(sink.calls[0].w, 5u);
  EXPECT_EQ(sink.calls[0].lines, 3u);
  sink.calls.clear();
  T_ImageBuffer strange{};
  strange.width = strange.height = 4;
  strange.kind = 7;
  EXPECT_EQ(sink.WriteImage({0, 0, 0, 0, 4, 4}, &strange), 7);
  EXPECT_TRUE(sink.calls.empty());
}

// The sink's bands and headers as Windows draws them: row colours land on
// the rows they came from.
TEST_F(DibSinkTest, BandsLandOnTheirRowsInADrawingContext) {
  T_MemoryWindow memory;
  HDC dc = memory.AcquireDC();
  const RECT all{0, 0, 200, 150};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  {
    Image planar = RowNumbered(3, 70);
    T_DibSink sink(3, 70, dc, 3);
    EXPECT_NE(sink.WriteImage({0, 0, 2, 4, 3, 70}, planar.Get()), 0);
  }
  for (int row : {0, 5, 6, 37, 38, 69}) EXPECT_EQ(GetPixel(dc, 3, 4 + row), RGB(row, 1, 2)) << row;
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 3, 4 + 70), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 5, 10), RGB(255, 255, 255));  // width 3 only

  for (uint32_t stride : {5u, 4u}) {  // 15 bytes a row: bands; 16: one call
    SCOPED_TRACE(stride);
    Image packed = PackedRows(stride, 40, stride == 5 ? 3 : 4);
    T_DibSink sink(stride, 40, dc, 3);
    EXPECT_NE(sink.WriteImage({0, 0, 20, 60, 3, 40}, packed.Get()), 0);
    for (int row : {0, 31, 32, 39}) EXPECT_EQ(GetPixel(dc, 21, 60 + row), RGB(row, row, row)) << row;
    EXPECT_EQ(GetPixel(dc, 23, 70), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 21, 100), RGB(255, 255, 255));
  }
}

// ---------------------------------------------------------------------------
// The preview shape's paint

class T_RecordingPreview final : public IDC_PreviewObject {
 public:
  struct Call {
    T_PreviewRequest request;
    int32_t full_width;
    int32_t full_height;
    int64_t buffer_size;
  };
  explicit T_RecordingPreview(std::vector<Call>* calls, bool* disposed) : calls_(calls), disposed_(disposed) {}
  void RenderPreview(const T_PreviewRequest& request, IDC_ImageSink* sink) override {
    auto* dib = static_cast<T_DibSink*>(sink);
    calls_->push_back({request, dib->FullWidth(), dib->FullHeight(), dib->BufferSize()});
  }
  void Dispose() override {
    *disposed_ = true;
    delete this;
  }

 private:
  std::vector<Call>* calls_;
  bool* disposed_;
};

class PreviewShapeTest : public testing::Test {
 protected:
  void SetUp() override {
    host_ = T_GadgetHost::Create(&memory_);
    ASSERT_TRUE(host_);
    shape_ = CreatePreviewShape(host_.Get(), T_Own<IDC_PreviewObject>(new T_RecordingPreview(&calls_, &disposed_)));
    ASSERT_TRUE(shape_);
  }
  void Paint(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ox, int32_t oy) {
    shape_->SetShapeBox(T_GadRect::CreateRect(left, top, right, bottom));
    T_Own<T_ShapeRenderer> renderer = shape_->CreateRenderer();
    ASSERT_TRUE(renderer);
    renderer->SetOrigin(T_GadPoint::CreatePoint(ox, oy));
    renderer->Paint();
  }

  T_MemoryWindow memory_;
  T_Own<T_GadgetHost> host_;
  std::vector<T_RecordingPreview::Call> calls_;
  bool disposed_ = false;
  T_Own<T_PreviewShape> shape_;
};

TEST_F(PreviewShapeTest, RequestsThePaintedAreaWidenedBy16) {
  // Visible area (0, 0)-(199, 149); the picture at (50, 40)-(449, 339) on
  // screen (box 40..439 x 30..329 and origin (10, 10)).
  Paint(40, 30, 439, 329, 10, 10);
  ASSERT_EQ(calls_.size(), 1u);
  const T_PreviewRequest& r = calls_[0].request;
  // The painted area shifted by the origin and widened: (-6, -6)-(225, 175).
  EXPECT_EQ(r.source_x, 0);
  EXPECT_EQ(r.source_y, 0);
  EXPECT_EQ(r.dest_x, 50);
  EXPECT_EQ(r.dest_y, 40);
  EXPECT_EQ(r.width, 225 - 50 + 1);
  EXPECT_EQ(r.height, 175 - 40 + 1);
  EXPECT_EQ(calls_[0].full_width, 400);
  EXPECT_EQ(calls_[0].full_height, 300);
  EXPECT_EQ(calls_[0].buffer_size, (int64_t{r.width} + 3) * 128);
}

TEST_F(PreviewShapeTest, AScreenRectangleFarLeftIsLimitedTo8000First) {
  Paint(-9000, 0, 99, 49, 0, 0);
  ASSERT_EQ(calls_.size(), 1u);
  const T_PreviewRequest& r = calls_[0].request;
  EXPECT_EQ(calls_[0].full_width, 100 + 8000);
  EXPECT_EQ(r.dest_x, -16);
  EXPECT_EQ(r.source_x, 8000 - 16);
  EXPECT_EQ(r.width, 100 + 16);
  EXPECT_EQ(r.height, 50);
}

TEST_F(PreviewShapeTest, NothingIsRequestedOutsideThePaintedArea) {
  memory_.visible->SetBottomRight(99, 99);  // widened: up to 115
  Paint(300, 300, 399, 399, 0, 0);  // outside the drawing context
  Paint(116, 0, 199, 49, 0, 0);     // in the context, beyond the widened area
  EXPECT_TRUE(calls_.empty());
  Paint(115, 0, 199, 49, 0, 0);     // its first column is just inside
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].request.width, 1);
  EXPECT_EQ(calls_[0].request.dest_x, 115);
}

TEST_F(PreviewShapeTest, ThePreviewObjectLivesAsLongAsTheShape) {
  EXPECT_FALSE(shape_->Clone());
  EXPECT_FALSE(disposed_);
  shape_.Release();
  EXPECT_TRUE(disposed_);
}

}  // namespace
}  // namespace canvas_test
