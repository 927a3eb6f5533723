// test_picture.exe <file.png> [<width> <height>]
//
// Writes the generated test picture (320 x 180 unless told) as a PNG file.
#include <cstdio>
#include <cstdlib>

#include "standin/picture.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    fprintf(stderr, "usage: test_picture <file.png> [<width> <height>]\n");
    return 2;
  }
  const int width = argc == 4 ? atoi(argv[2]) : 320;
  const int height = argc == 4 ? atoi(argv[3]) : 180;
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    fprintf(stderr, "test_picture: size out of range\n");
    return 2;
  }
  if (!standin::WritePng(argv[1], standin::TestPicture(width, height))) {
    fprintf(stderr, "test_picture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
