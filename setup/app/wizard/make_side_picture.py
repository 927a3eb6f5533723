#!/usr/bin/env python3
"""Draws the wizard's side picture (100 x 300 pixels, 24-bit) into side.bmp
beside this script: a dark blue gradient with three light bands. Run it again
after changing the drawing."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 100, 300


def pixel(x, y):
    """x, y in pixels (y downwards); answers (r, g, b)."""
    t = y / (HEIGHT - 1)
    r, g, b = int(20 + 30 * t), int(40 + 60 * t), int(90 + 120 * t)
    for centre in (0.3, 0.5, 0.7):
        # Bands rising to the right.
        d = abs((y / HEIGHT) - centre + (x / WIDTH) * 0.2)
        if d < 0.012:
            r, g, b = 230, 200, 90
    return r, g, b


def main():
    row_bytes = (WIDTH * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(HEIGHT - 1, -1, -1):  # bottom-up rows
        row = bytearray()
        for x in range(WIDTH):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        pixels += row
    header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(pixels), 0, 0, 14 + len(header))
    with open(os.path.join(HERE, "side.bmp"), "wb") as f:
        f.write(file_header + header + pixels)


if __name__ == "__main__":
    main()
