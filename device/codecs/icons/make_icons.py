#!/usr/bin/env python3
"""Draws the file-type icons of the device's codec plug-ins: one .ico per
format (wav.ico, mp3.ico, ogg.ico), each with 16, 32 and 64 pixel images,
stored as PNG with alpha.

A sheet of paper with a folded corner, a sound wave on it and a band of the
format's colour; from 32 pixels up the band carries the format's name. Only
the standard library is used; the files come out byte for byte the same on
every run.

    python3 device/codecs/icons/make_icons.py [output folder]

The output folder defaults to this script's folder.
"""

import math
import os
import struct
import sys
import zlib

SIZES = (16, 32, 64)
SUPERSAMPLE = 4

PAPER = (255, 255, 255)
OUTLINE = (96, 104, 112)
FOLD = (214, 220, 226)

# name, band colour, the letters on the band.
FORMATS = (
    ("wav", (38, 104, 200), "WAV"),
    ("mp3", (214, 84, 30), "MP3"),
    ("ogg", (40, 150, 80), "OGG"),
)

# Letters five rows high, rows top to bottom, '#' set.
GLYPHS = {
    "W": ("#...#", "#...#", "#.#.#", "##.##", "#...#"),
    "A": (".#.", "#.#", "###", "#.#", "#.#"),
    "V": ("#.#", "#.#", "#.#", "#.#", ".#."),
    "M": ("#...#", "##.##", "#.#.#", "#...#", "#...#"),
    "P": ("##.", "#.#", "##.", "#..", "#.."),
    "3": ("##.", "..#", ".#.", "..#", "##."),
    "O": (".#.", "#.#", "#.#", "#.#", ".#."),
    "G": (".##", "#..", "#.#", "#.#", ".##"),
}


class Canvas:
    """RGBA of floats, painted by point samples; reduced by averaging."""

    def __init__(self, size):
        self.size = size
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    def put(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.pixels[y * self.size + x] = [colour[0], colour[1], colour[2], 255.0]

    def paint(self, inside, colour):
        for y in range(self.size):
            for x in range(self.size):
                if inside(x + 0.5, y + 0.5):
                    self.put(x, y, colour)

    def reduced(self, factor):
        """Averages factor x factor blocks, weighting colour by alpha."""
        size = self.size // factor
        out = []
        for y in range(size):
            row = []
            for x in range(size):
                r = g = b = a = 0.0
                for dy in range(factor):
                    for dx in range(factor):
                        p = self.pixels[(y * factor + dy) * self.size + x * factor + dx]
                        r += p[0] * p[3]
                        g += p[1] * p[3]
                        b += p[2] * p[3]
                        a += p[3]
                if a > 0:
                    row.append((round(r / a), round(g / a), round(b / a), round(a / (factor * factor))))
                else:
                    row.append((0, 0, 0, 0))
            out.append(row)
        return out


def inside_polygon(points, x, y):
    """Even-odd rule."""
    inside = False
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def draw_icon(size, colour, letters):
    """The icon at size pixels, as rows of RGBA tuples."""
    scale = SUPERSAMPLE
    canvas = Canvas(size * scale)
    unit = size * scale / 16.0  # drawing units: the 16-pixel grid
    left, right, top, bottom = 2 * unit, 14 * unit, 0.5 * unit, 15.5 * unit
    fold = 4 * unit
    line = max(1, size // 24) * scale

    sheet = [(left, top), (right - fold, top), (right, top + fold), (right, bottom), (left, bottom)]
    inner = [(left + line, top + line), (right - fold + line * 0.41, top + line), (right - line, top + fold - line * 0.41),
             (right - line, bottom - line), (left + line, bottom - line)]
    flap = [(right - fold, top), (right - fold, top + fold), (right, top + fold)]
    flap_inner = [(right - fold + line, top + line * 2.41), (right - fold + line, top + fold - line),
                  (right - line * 2.41, top + fold - line)]
    canvas.paint(lambda x, y: inside_polygon(sheet, x, y), OUTLINE)
    canvas.paint(lambda x, y: inside_polygon(inner, x, y), PAPER)
    canvas.paint(lambda x, y: inside_polygon(flap, x, y), OUTLINE)
    canvas.paint(lambda x, y: inside_polygon(flap_inner, x, y), FOLD)

    # The band of the format's colour across the lower part of the sheet.
    band_top = (9.5 if size < 32 else 9.0) * unit
    canvas.paint(lambda x, y: left + line <= x < right - line and band_top <= y < bottom - line, colour)

    # A sound wave above the band.
    wave_left, wave_right = left + 2 * unit, right - 2.5 * unit
    wave_middle = (top + fold * 0.9 + band_top) / 2 + 0.5 * unit
    amplitude = (band_top - top - fold * 0.9) * 0.42
    thickness = scale * (0.8 if size < 32 else size / 32.0)
    periods = 1 if size < 32 else 2

    def on_wave(x, y):
        if not wave_left <= x < wave_right:
            return False
        t = (x - wave_left) / (wave_right - wave_left)
        envelope = math.sin(math.pi * t)
        value = wave_middle - amplitude * envelope * math.sin(t * periods * 2 * math.pi)
        return abs(y - value) < thickness

    canvas.paint(on_wave, colour)

    # The letters, white on the band, from 32 pixels up.
    if size >= 32:
        dot = max(1, size // 32) * scale
        widths = [len(GLYPHS[letter][0]) for letter in letters]
        text_width = (sum(widths) + len(letters) - 1) * dot
        text_height = 5 * dot
        x0 = int((left + right) / 2 - text_width / 2) // scale * scale
        y0 = int((band_top + bottom - line) / 2 - text_height / 2) // scale * scale
        for letter, width in zip(letters, widths):
            for row, bits in enumerate(GLYPHS[letter]):
                for column, bit in enumerate(bits):
                    if bit == "#":
                        for dy in range(dot):
                            for dx in range(dot):
                                canvas.put(x0 + column * dot + dx, y0 + row * dot + dy, PAPER)
            x0 += (width + 1) * dot
    return canvas.reduced(scale)


# ------------------------------------------------------------------ files


def png(rows):
    """A PNG file of RGBA rows."""
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def ico(images):
    """An .ico file of (size, PNG bytes) images."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    data = b""
    for size, image in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return directory + entries + data


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, colour, letters in FORMATS:
        images = [(size, png(draw_icon(size, colour, letters))) for size in SIZES]
        path = os.path.join(folder, name + ".ico")
        with open(path, "wb") as out:
            out.write(ico(images))
        print(path)


if __name__ == "__main__":
    main()
