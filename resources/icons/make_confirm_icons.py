#!/usr/bin/env python3
"""Draws the icons of the file manager's confirmation dialogs:

    confirm_file.ico    (4037) a document page: the file to be replaced, and
                        the replace dialog's own icon
    confirm_delete.ico  (4038) a waste bin: the question before deleting

Each .ico holds 16, 32, 48 and 64 pixel images (32-bit with alpha and the
AND mask), drawn from shapes with 4x4 supersampling. Only the standard
library is used; the output is the same on every run.

    python3 resources/icons/make_confirm_icons.py [output folder]
"""

import os
import struct
import sys

SIZES = (16, 32, 48, 64)
SUPERSAMPLE = 4


class Canvas:
    """RGBA floats on a unit square, painted shape by shape (over)."""

    def __init__(self, size):
        self.size = size
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    def fill(self, inside, colour):
        n = self.size * SUPERSAMPLE
        for y in range(self.size):
            for x in range(self.size):
                hits = 0
                for sy in range(SUPERSAMPLE):
                    for sx in range(SUPERSAMPLE):
                        u = (x * SUPERSAMPLE + sx + 0.5) / n
                        v = (y * SUPERSAMPLE + sy + 0.5) / n
                        if inside(u, v):
                            hits += 1
                if hits:
                    self.over(x, y, colour, hits / (SUPERSAMPLE * SUPERSAMPLE))

    def over(self, x, y, colour, coverage):
        p = self.pixels[y * self.size + x]
        a = coverage * (colour[3] if len(colour) > 3 else 1.0)
        out_a = a + p[3] * (1 - a)
        if out_a <= 0:
            return
        for i in range(3):
            p[i] = (colour[i] * a + p[i] * p[3] * (1 - a)) / out_a
        p[3] = out_a


def rect(x0, y0, x1, y1):
    return lambda u, v: x0 <= u < x1 and y0 <= v < y1


def polygon(points):
    def inside(u, v):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            (xi, yi), (xj, yj) = points[i], points[j]
            if (yi > v) != (yj > v) and u < (xj - xi) * (v - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def outline(shape, inner):
    return lambda u, v: shape(u, v) and not inner(u, v)


def draw_document(canvas):
    fold = 0.26
    page = polygon([(0.18, 0.06), (0.82 - fold, 0.06), (0.82, 0.06 + fold), (0.82, 0.94), (0.18, 0.94)])
    inner = polygon([(0.23, 0.11), (0.80 - fold, 0.11), (0.77, 0.08 + fold), (0.77, 0.89), (0.23, 0.89)])
    canvas.fill(page, (96, 104, 120))
    canvas.fill(inner, (250, 251, 253))
    canvas.fill(polygon([(0.82 - fold, 0.06), (0.82, 0.06 + fold), (0.82 - fold, 0.06 + fold)]), (190, 198, 212))
    for row in range(5):
        top = 0.42 + row * 0.09
        right = 0.70 if row % 2 == 0 else 0.62
        canvas.fill(rect(0.31, top, right, top + 0.04), (70, 120, 200))


def draw_bin(canvas):
    grey = (104, 112, 124)
    light = (214, 220, 228)
    body = polygon([(0.22, 0.28), (0.78, 0.28), (0.71, 0.94), (0.29, 0.94)])
    body_inner = polygon([(0.27, 0.33), (0.73, 0.33), (0.67, 0.89), (0.33, 0.89)])
    canvas.fill(body, grey)
    canvas.fill(body_inner, light)
    for x in (0.39, 0.485, 0.58):
        canvas.fill(polygon([(x, 0.38), (x + 0.035, 0.38), (x + 0.03, 0.84), (x + 0.005, 0.84)]), grey)
    canvas.fill(rect(0.14, 0.17, 0.86, 0.25), grey)
    canvas.fill(outline(rect(0.38, 0.07, 0.62, 0.19), rect(0.43, 0.11, 0.57, 0.19)), grey)
    # A red cross: this removes the file.
    cross_a = polygon([(0.52, 0.56), (0.58, 0.50), (0.96, 0.88), (0.90, 0.94)])
    cross_b = polygon([(0.90, 0.50), (0.96, 0.56), (0.58, 0.94), (0.52, 0.88)])
    canvas.fill(cross_a, (210, 40, 40))
    canvas.fill(cross_b, (210, 40, 40))


def image_bytes(canvas):
    """A 32-bit BMP icon image: header, bottom-up BGRA rows, AND mask."""
    size = canvas.size
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    mask_rows = []
    mask_stride = ((size + 31) // 32) * 4
    for y in reversed(range(size)):
        row = bytearray()
        mask = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = canvas.pixels[y * size + x]
            alpha = int(round(a * 255))
            row += bytes((int(round(b)), int(round(g)), int(round(r)), alpha))
            if alpha == 0:
                mask[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
        mask_rows.append(bytes(mask))
    return header + b"".join(rows) + b"".join(mask_rows)


def write_icon(path, draw):
    images = []
    for size in SIZES:
        canvas = Canvas(size)
        draw(canvas)
        images.append((size, image_bytes(canvas)))
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    data = b""
    for size, image in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    with open(path, "wb") as out:
        out.write(directory + data)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write_icon(os.path.join(folder, "confirm_file.ico"), draw_document)
    write_icon(os.path.join(folder, "confirm_delete.ico"), draw_bin)


if __name__ == "__main__":
    main()
