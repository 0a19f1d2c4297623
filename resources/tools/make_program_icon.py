#!/usr/bin/env python3
"""Draws the program's icon, resources/Vocel.ico: a red record dot in a
ring on the dark face of the default skins, at 16, 32 and 64 pixels (the
small and large icons of one and two density steps). Its images are PNG
with alpha; the drawing helpers are those of the default skins.

    python3 resources/tools/make_program_icon.py [output file]
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "skins", "tools"))

from make_skins import (BACK_BOTTOM, BACK_TOP, ICON, PANEL_EDGE, RED, Coverage, Picture, circle,  # noqa: E402
                        rounded_rect, vertical)

SIZES = (16, 32, 64)


def draw(size):
    s = size / 32.0
    picture = Picture(size, size)
    alpha = Coverage(size, size)
    face = rounded_rect(0, 0, size, size, 6 * s)
    alpha.paint(face)
    picture.paint(face, PANEL_EDGE)
    picture.paint(rounded_rect(s, s, size - 2 * s, size - 2 * s, 5 * s), vertical(BACK_TOP, BACK_BOTTOM, 0, size))
    centre = size / 2.0
    picture.paint(circle(centre, centre, 11 * s), ICON)
    picture.paint(circle(centre, centre, 9 * s), BACK_BOTTOM)
    picture.paint(circle(centre, centre, 7 * s), RED)
    return picture, alpha


def png_rgba(picture, alpha):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = []
    for y in range(picture.height):
        row = bytearray(b"\x00")
        for x in range(picture.width):
            p = picture.pixels[y * picture.width + x]
            row += bytes(max(0, min(255, int(round(c)))) for c in p)
            row.append(int(round(255 * alpha.cover[y * picture.width + x])))
        rows.append(bytes(row))
    header = struct.pack(">IIBBBBB", picture.width, picture.height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
            chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(HERE), "Vocel.ico")
    images = [png_rgba(*draw(size)) for size in SIZES]
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for size, image in zip(SIZES, images):
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, "wb") as ico:
        ico.write(directory + b"".join(images))
    print("made", out)


if __name__ == "__main__":
    main()
