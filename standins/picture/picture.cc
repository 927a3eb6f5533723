/*
 * Reads and writes RGB pictures as PNG through the stb libraries and generates a test picture.
 * Reading copies the decoded pixels into the Picture's own vector, so nothing of stb's memory
 * outlives the call. Writing hands the encoded bytes through a callback to an open file. Rows are
 * packed, three bytes a pixel, and run from the top in both directions.
 */
#include "standin/picture.h"

#include <cstdio>

#include "stb_image.h"
#include "stb_image_write.h"

namespace standin {

namespace {

void WriteToFile(void* context, void* data, int size) {
  FILE* file = static_cast<FILE*>(context);
  fwrite(data, 1, static_cast<size_t>(size), file);
}

}  // namespace

bool ReadPng(const std::string& path, Picture* picture) {
  int width = 0;
  int height = 0;
  int channels = 0;
  // The last argument makes stb deliver three channels whatever the file holds.
  stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
  if (!pixels) return false;
  picture->width = width;
  picture->height = height;
  picture->rgb.assign(pixels, pixels + static_cast<size_t>(width) * height * 3);
  stbi_image_free(pixels);
  return true;
}

bool WritePng(const std::string& path, const Picture& picture) {
  // The encoder reads width * height * 3 bytes, so a shorter vector must be refused before the
  // file is created.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3)
    return false;
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  const int written = stbi_write_png_to_func(WriteToFile, file, picture.width, picture.height, 3,
                                             picture.rgb.data(), picture.width * 3);
  // Buffered bytes may only reach the disk here, so a failed close counts as a failed write.
  const bool closed = fclose(file) == 0;
  return written != 0 && closed;
}

Picture TestPicture(int width, int height) {
  static const uint8_t kBars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                      {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(static_cast<size_t>(width) * height * 3);
  // At height 180 the bars take rows 0 to 119 and the ramp the rest.
  const int barsHeight = height * 2 / 3;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.Row(y);
    for (int x = 0; x < width; ++x) {
      if (y < barsHeight) {
        // At width 320 each bar is 40 pixels wide: x = 39 gives bar 0, x = 40 bar 1, x = 319 bar
        // 7.
        const uint8_t* bar = kBars[x * 8 / width];
        for (int c = 0; c < 3; ++c) row[x * 3 + c] = bar[c];
      } else {
        // Runs from 0 at the left to exactly 255 at the right edge; a width of 1 would divide by
        // zero.
        const uint8_t grey = static_cast<uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
        for (int c = 0; c < 3; ++c) row[x * 3 + c] = grey;
      }
    }
  }
  return picture;
}

}  // namespace standin
