// Pictures for the test hosts: PNG files in and out, and the generated test
// picture a demonstration renders through a plug-in.
#ifndef STANDIN_PICTURE_H
#define STANDIN_PICTURE_H

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// Eight-bit RGB, rows from the top.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* Row(int row) const { return rgb.data() + static_cast<size_t>(row) * width * 3; }
  uint8_t* Row(int row) { return rgb.data() + static_cast<size_t>(row) * width * 3; }
};

// False when the file cannot be read or is no picture; any channel layout is
// read as RGB.
bool ReadPng(const std::string& path, Picture* picture);
bool WritePng(const std::string& path, const Picture& picture);

// Colour bars over a grey ramp, so that a colour or a brightness change of
// an effect shows at a glance.
Picture TestPicture(int width, int height);

}  // namespace standin

#endif  // STANDIN_PICTURE_H
