#!/usr/bin/env python3
"""Writes the icon bank's remaining icons (every id of the bank without a
drawn icon of its own) as small 16-colour icons of 16 and 32 pixels into
bank/, and bank.rc, which names them. Each id gets a tile of its own colour
with its number's bits as dots, so that no two entries look alike. Run it
again when the bank's ids change."""
import colorsys
import os
import struct

from make_icons import write_ico

HERE = os.path.dirname(os.path.abspath(__file__))
DRAWN = {1, 2, 3, 14, 254}  # icons with a design of their own (make_icons.py)
BANK_IDS = sorted(set(range(2, 23)) | {71} | set(range(23, 251)) | set(range(255, 259))
                  | {40, 45, 46, 47})


def palette(resource_id):
    hue = (resource_id * 0.618034) % 1.0
    fill = colorsys.hsv_to_rgb(hue, 0.65, 0.85)
    edge = colorsys.hsv_to_rgb(hue, 0.8, 0.45)
    to_bytes = lambda c: tuple(int(v * 255) for v in c)
    # Index 0 stays black (under the mask), 1 fill, 2 edge, 3 white dots.
    return [(0, 0, 0), to_bytes(fill), to_bytes(edge), (255, 255, 255)] + [(0, 0, 0)] * 12


def pixel(resource_id, x, y):
    """x, y in 0..1 (y downwards): a palette index, or None outside."""
    if not (0.06 < x < 0.94 and 0.06 < y < 0.94):
        return None
    if x < 0.14 or x > 0.86 or y < 0.14 or y > 0.86:
        return 2
    # The id's low nine bits as a 3 x 3 grid of dots.
    col, row = int((x - 0.14) / 0.72 * 3), int((y - 0.14) / 0.72 * 3)
    cx, cy = 0.14 + (col + 0.5) * 0.24, 0.14 + (row + 0.5) * 0.24
    on = (resource_id >> (row * 3 + col)) & 1
    if on and abs(x - cx) < 0.07 and abs(y - cy) < 0.07:
        return 3
    return 1


def image(resource_id, size):
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette(resource_id))
    stride = ((size * 4 + 31) // 32) * 4
    mask_stride = ((size + 31) // 32) * 4
    rows, mask = b"", b""
    for row in range(size - 1, -1, -1):  # bottom-up
        nibbles, bits = [], 0
        for col in range(size):
            index = pixel(resource_id, (col + 0.5) / size, (row + 0.5) / size)
            nibbles.append(index or 0)
            if index is None:
                bits |= 1 << (mask_stride * 8 - 1 - col)
        line = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        rows += line.ljust(stride, b"\0")
        mask += bits.to_bytes(mask_stride, "big")
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    return header + colours + rows + mask


def write_icon(path, resource_id):
    write_ico(path, [(s, image(resource_id, s)) for s in (16, 32)], colours=16, bits=4)


os.makedirs(os.path.join(HERE, "bank"), exist_ok=True)
lines = ["// Written by make_bank_icons.py: the icon bank's ids without a drawn icon."]
for resource_id in BANK_IDS:
    if resource_id in DRAWN:
        continue
    write_icon(os.path.join(HERE, "bank", "%d.ico" % resource_id), resource_id)
    lines.append('%d ICON "icons/bank/%d.ico"' % (resource_id, resource_id))
with open(os.path.join(HERE, "..", "bank_icons.rc"), "w") as out:
    out.write("\n".join(lines) + "\n")
