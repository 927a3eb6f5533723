#!/usr/bin/env python3
"""Draws the setup's page icons (16, 32 and 48 pixels, 32-bit with a mask)
into .ico files beside this script. Run it again after changing a shape."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def inside(shape, x, y):
    """x, y in 0..1 (y downwards); answers an (r, g, b) or None."""
    if shape == "check":  # a green tick in a circle
        dx, dy = x - 0.5, y - 0.5
        if dx * dx + dy * dy > 0.23:
            return None
        on_tick = (abs((y - 0.55) - (x - 0.3)) < 0.09 and 0.22 < x < 0.45) or \
                  (abs((y - 0.72) + (x - 0.42)) < 0.09 and 0.4 < x < 0.78)
        return (255, 255, 255) if on_tick else (40, 150, 60)
    if shape == "warning":  # a yellow triangle with a mark
        if y < 0.08 or y > 0.92 or abs(x - 0.5) > (y - 0.08) * 0.6:
            return None
        mark = abs(x - 0.5) < 0.06 and (0.3 < y < 0.66 or 0.74 < y < 0.84)
        return (30, 30, 30) if mark else (240, 190, 20)
    if shape == "folder":  # a blue folder
        if 0.12 < x < 0.5 and 0.18 < y < 0.3:
            return (60, 110, 200)
        if 0.1 < x < 0.9 and 0.28 < y < 0.85:
            return (90, 150, 230)
        return None
    if shape == "cross":  # a red circle with a white cross
        dx, dy = x - 0.5, y - 0.5
        if dx * dx + dy * dy > 0.23:
            return None
        on_cross = (abs(dx - dy) < 0.09 or abs(dx + dy) < 0.09) and abs(dx) < 0.25
        return (255, 255, 255) if on_cross else (200, 40, 40)
    raise ValueError(shape)


def image(shape, size):
    rows = []
    for row in range(size - 1, -1, -1):  # bottom-up
        line = b""
        for col in range(size):
            colour = inside(shape, (col + 0.5) / size, (row + 0.5) / size)
            line += bytes((colour[2], colour[1], colour[0], 255)) if colour else bytes(4)
        rows.append(line)
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for row in range(size - 1, -1, -1):
        bits = 0
        for col in range(size):
            if inside(shape, (col + 0.5) / size, (row + 0.5) / size) is None:
                bits |= 1 << (mask_stride * 8 - 1 - col)
        mask += bits.to_bytes(mask_stride, "big")
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b"".join(rows) + mask


def write_ico(path, images, colours=0, bits=32):
    """images: (size, bitmap bytes) pairs; writes them as one .ico file."""
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, blob in images:
        data += struct.pack("<BBBBHHII", size, size, colours, 0, 1, bits, len(blob), offset)
        offset += len(blob)
    with open(path, "wb") as out:
        out.write(data + b"".join(blob for _, blob in images))


def write_icon(name, shape):
    write_ico(os.path.join(HERE, name), [(s, image(shape, s)) for s in (16, 32, 48)])


if __name__ == "__main__":
    for name, shape in (("check.ico", "check"), ("warning.ico", "warning"),
                        ("folder.ico", "folder"), ("cross.ico", "cross")):
        write_icon(name, shape)
