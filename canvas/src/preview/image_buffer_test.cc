/*
 * Checks image allocation through the bytes in use in the four pools, read before, during and
 * after an image's life. Failures are forced with the plane countdown, and each failed allocation
 * must leave the readings unchanged. The pools are global and outlive a single test, so the tests
 * compare against a reading of their own instead of against zero.
 */
#include "canvas/image_buffer.h"

#include <gtest/gtest.h>

#include <array>

namespace canvas_ns {
namespace {

// The countdown is global too. It is switched off on both sides of a test, so that one which stops
// early cannot make the next one fail.
class ImageBufferTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateMemoryPools());
    FailImagePlaneAfter(-1);
  }
  void TearDown() override { FailImagePlaneAfter(-1); }

  // Dereferences each pool, so it may be called only while the pools exist.
  static std::array<uint64_t, 4> PoolBytes() {
    std::array<uint64_t, 4> bytes{};
    for (int i = 0; i < 4; ++i) bytes[i] = ImagePool(i)->BytesInUse();
    return bytes;
  }
};

TEST_F(ImageBufferTest, PlanesComeFromThePoolTheirSizeChooses) {
  struct Case {
    uint32_t side;
    int pool;
  };
  // (w + 1) x (h + 1): 4225, 4096 and 3969 bytes a plane.
  for (const Case& c : {Case{64, 1}, Case{63, 1}, Case{62, 0}}) {
    SCOPED_TRACE(c.side);
    const std::array<uint64_t, 4> before = PoolBytes();
    T_ObjectHolder<T_ImageBuffer> image = AllocImageBuffer(c.side, c.side);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->kind, kImagePlanar);
    EXPECT_EQ(image->width, c.side);
    EXPECT_EQ(image->height, c.side);
    EXPECT_EQ(image->fourth_plane, nullptr);
    const uint64_t plane = uint64_t{c.side + 1} * (c.side + 1);
    const std::array<uint64_t, 4> during = PoolBytes();
    // Three planes are taken, all from one pool: for a side of 64, pool 1 grows by 3 x 4225 =
    // 12675 bytes and the others stay as they were.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(during[i] - before[i], i == c.pool ? 3 * plane : 0) << "pool " << i;
    image.Release();
    EXPECT_EQ(PoolBytes(), before);
  }
}

TEST_F(ImageBufferTest, PackedImageTakesOnePlaneOfItsPixelSize) {
  const std::array<uint64_t, 4> before = PoolBytes();
  // 32 x 32 x 4 = 4096 bytes: pool 1, where a planar plane of that size
  // would go to pool 0.
  T_ObjectHolder<T_ImageBuffer> image = NewPackedImage(31, 31, 4);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->kind, kImagePacked);
  EXPECT_EQ(image->packed.format, kPackedFormat);
  EXPECT_EQ(image->packed.bytes_per_pixel, 4);
  // The stride counts pixels, not bytes, and leaves out the extra column that the allocation adds.
  EXPECT_EQ(image->Stride(), 31);
  EXPECT_EQ(image->planes[1], nullptr);
  EXPECT_EQ(PoolBytes()[1] - before[1], 4096u);
  image.Release();
  EXPECT_EQ(PoolBytes(), before);
}

TEST_F(ImageBufferTest, AFailingPlaneGivesBackWhatWasTaken) {
  const std::array<uint64_t, 4> before = PoolBytes();
  // A planar image takes three planes, so these counts make the first, second and third fail in
  // turn. The countdown disarms itself on failing, hence the new setting in each round.
  for (int32_t good : {0, 1, 2}) {
    SCOPED_TRACE(good);
    FailImagePlaneAfter(good);
    EXPECT_FALSE(AllocImageBuffer(100, 100));
    EXPECT_EQ(PoolBytes(), before);
  }
  FailImagePlaneAfter(0);
  EXPECT_FALSE(NewPackedImage(10, 10, 4));
  EXPECT_EQ(PoolBytes(), before);
}

TEST_F(ImageBufferTest, SizesBeyond32BitsAreRefusedInsteadOfWrapping) {
  const std::array<uint64_t, 4> before = PoolBytes();
  // 70001^2 is 4.9e9 bytes; 65536^2 would wrap to 0 and 32768^2 x 4 to 0
  // in 32 bits, after which a small plane would be written as a huge one.
  EXPECT_FALSE(AllocImageBuffer(70000, 70000));
  EXPECT_FALSE(AllocImageBuffer(65535, 65535));
  // The width plus one is 2^32, a single byte above the limit; adding the one in 32 bits would
  // have given 0.
  EXPECT_FALSE(AllocImageBuffer(0xFFFFFFFFu, 0));
  EXPECT_FALSE(NewPackedImage(32767, 32767, 4));
  EXPECT_EQ(PoolBytes(), before);
}

TEST_F(ImageBufferTest, FreeingNullDoesNothingAndPoolsAreMadeOnce) {
  FreeImage(nullptr);
  IDC_MemPool* pools[4];
  for (int i = 0; i < 4; ++i) pools[i] = ImagePool(i);
  ASSERT_TRUE(CreateMemoryPools());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ImagePool(i), pools[i]);
  // No image is alive here, so no plane is left pointing into a deleted pool.
  ReleaseMemoryPools();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ImagePool(i), nullptr);
  EXPECT_FALSE(AllocImageBuffer(4, 4));  // no pools, no planes
  ASSERT_TRUE(CreateMemoryPools());
}

}  // namespace
}  // namespace canvas_ns
