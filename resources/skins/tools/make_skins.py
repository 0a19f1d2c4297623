#!/usr/bin/env python3
"""Draws the nine default skins: for each screen size a folder under
resources/skins/ with default.ts and its pictures.

Everything is drawn here from shapes (anti-aliased by coverage): the
background with its display panel and grooves, the transport and volume
buttons in all their states, the seven-segment digits, the slider thumbs,
the bookmark mark and the bars of the levels. Only the standard library is
used; the PNG files are written by the small encoder below, byte for byte
the same on every run.

    python3 resources/skins/tools/make_skins.py [output folder]

The output folder defaults to resources/skins beside this script's folder.
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------- pictures


class Picture:
    """An RGB picture of floats 0-255, with painting by coverage."""

    def __init__(self, width, height, colour=(0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [list(colour) for _ in range(width * height)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0 or x < 0 or y < 0 or x >= self.width or y >= self.height:
            return
        p = self.pixels[y * self.width + x]
        if coverage >= 1:
            p[0], p[1], p[2] = colour
        else:
            for i in range(3):
                p[i] += (colour[i] - p[i]) * coverage

    def paint(self, shape, colour, box=None):
        """Paints shape (a signed distance function of the pixel centre)
        with colour, a triple or a function of (x, y)."""
        x0, y0, x1, y1 = box if box else (0, 0, self.width, self.height)
        x0, y0 = max(0, int(x0) - 1), max(0, int(y0) - 1)
        x1, y1 = min(self.width, int(math.ceil(x1)) + 1), min(self.height, int(math.ceil(y1)) + 1)
        for y in range(y0, y1):
            for x in range(x0, x1):
                coverage = 0.5 - shape(x + 0.5, y + 0.5)
                if coverage > 0:
                    self.blend(x, y, colour(x, y) if callable(colour) else colour, min(1.0, coverage))

    def fill(self, x, y, width, height, colour):
        """Fills exactly the box (a shape's anti-aliasing margin would reach
        the neighbouring parts of an atlas)."""
        for py in range(int(y), int(y + height)):
            for px in range(int(x), int(x + width)):
                self.blend(px, py, colour(px, py) if callable(colour) else colour, 1.0)

    def copy(self, source, sx, sy, width, height, dx, dy):
        for y in range(height):
            for x in range(width):
                self.pixels[(dy + y) * self.width + dx + x] = list(source.pixels[(sy + y) * source.width + sx + x])

    def rgb_rows(self):
        rows = []
        for y in range(self.height):
            row = bytearray()
            for p in self.pixels[y * self.width:(y + 1) * self.width]:
                row += bytes(max(0, min(255, int(round(c)))) for c in p)
            rows.append(bytes(row))
        return rows


class Coverage:
    """A grey picture of transparency as the skins use it: 0 opaque, 255
    fully transparent; shapes painted into it become opaque."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.cover = [0.0] * (width * height)

    def paint(self, shape, box=None):
        x0, y0, x1, y1 = box if box else (0, 0, self.width, self.height)
        x0, y0 = max(0, int(x0) - 1), max(0, int(y0) - 1)
        x1, y1 = min(self.width, int(math.ceil(x1)) + 1), min(self.height, int(math.ceil(y1)) + 1)
        for y in range(y0, y1):
            for x in range(x0, x1):
                c = min(1.0, max(0.0, 0.5 - shape(x + 0.5, y + 0.5)))
                i = y * self.width + x
                self.cover[i] = max(self.cover[i], c)

    def grey_rows(self):
        return [bytes(255 - int(round(255 * c)) for c in self.cover[y * self.width:(y + 1) * self.width])
                for y in range(self.height)]


def write_png(path, width, height, rows, colour_type):
    """8-bit PNG: colour type 2 (RGB) or 0 (grey)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def save_picture(picture, path):
    write_png(path, picture.width, picture.height, picture.rgb_rows(), 2)


def save_coverage(coverage, path):
    write_png(path, coverage.width, coverage.height, coverage.grey_rows(), 0)

# ------------------------------------------------------------------ shapes
# Signed distance functions: negative inside, in pixels.


def rounded_rect(x, y, w, h, r):
    cx, cy, hx, hy = x + w / 2.0, y + h / 2.0, w / 2.0 - r, h / 2.0 - r

    def sd(px, py):
        qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return sd


def circle(cx, cy, r):
    return lambda px, py: math.hypot(px - cx, py - cy) - r


def capsule(ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy or 1e-9

    def sd(px, py):
        t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
        return math.hypot(px - ax - t * dx, py - ay - t * dy) - r
    return sd


def polygon(points):
    """A convex polygon, points in clockwise order (y down)."""
    edges = []
    for i, (ax, ay) in enumerate(points):
        bx, by = points[(i + 1) % len(points)]
        nx, ny = by - ay, ax - bx
        length = math.hypot(nx, ny)
        edges.append((ax, ay, nx / length, ny / length))

    def sd(px, py):
        return max((px - ax) * nx + (py - ay) * ny for ax, ay, nx, ny in edges)
    return sd


def union(*shapes):
    return lambda px, py: min(s(px, py) for s in shapes)


def shift(shape, dx, dy):
    return lambda px, py: shape(px - dx, py - dy)


def bounds(x, y, w, h):
    return (x, y, x + w, y + h)

# ------------------------------------------------------------------ colours


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def vertical(top, bottom, y0, height):
    return lambda x, y: mix(top, bottom, max(0.0, min(1.0, (y - y0) / max(1.0, height - 1))))


BACK_TOP, BACK_BOTTOM = (52, 61, 74), (24, 28, 35)
PANEL_EDGE, PANEL_TOP, PANEL_BOTTOM = (78, 92, 106), (12, 22, 27), (6, 13, 17)
GROOVE, VOLUME_GROOVE = (33, 44, 52), (14, 18, 23)
LIST_EDGE, LIST_FACE = (20, 24, 30), (236, 239, 243)
FACE_TOP, FACE_BOTTOM, FACE_EDGE = (84, 95, 110), (52, 60, 72), (18, 22, 28)
PRESSED_TOP, PRESSED_BOTTOM = (40, 46, 56), (62, 71, 84)
DISABLED_FACE, DISABLED_ICON = (44, 49, 56), (96, 104, 114)
ICON = (222, 228, 236)
RED, GREEN, AMBER = (232, 70, 60), (96, 206, 112), (244, 182, 52)
LCD = (140, 230, 255)
REC_FILL, PLAY_FILL, VOL_FILL = ((236, 96, 80), (176, 40, 36)), ((110, 220, 200), (30, 140, 130)), \
    ((140, 200, 255), (50, 110, 200))
KNOB_TOP, KNOB_BOTTOM, KNOB_EDGE = (246, 248, 250), (170, 178, 188), (60, 68, 78)

# ------------------------------------------------------------------ layouts


class Rect:
    def __init__(self, x, y, w, h):
        self.x, self.y, self.w, self.h = int(x), int(y), int(w), int(h)

    def scaled(self, s):
        return Rect(self.x * s, self.y * s, self.w * s, self.h * s)

    def box(self):
        return [self.x, self.y, self.w, self.h]


class Layout:
    """Where everything stands, in pixels of one screen size."""


def row_of(count, x, y, width, height, gap):
    w = (width - gap * (count - 1)) // count
    x0 = x + (width - (count * w + gap * (count - 1))) // 2
    return [Rect(x0 + i * (w + gap), y, w, height) for i in range(count)]


def display_parts(layout, display, title_h, glyph_w, glyph_h, time_y, meter_y, meter_h, track_y, track_h, inset):
    layout.display = display
    layout.title = Rect(display.x + inset + 2, display.y + inset, display.w - 2 * inset - 4, title_h)
    layout.glyph = (glyph_w, glyph_h)
    time_w = 8 * glyph_w
    layout.time = Rect(display.x + (display.w - time_w) // 2, time_y, time_w, glyph_h)
    layout.meter = Rect(display.x + inset + 2, meter_y, display.w - 2 * inset - 4, meter_h)
    layout.track = Rect(display.x + inset, track_y, display.w - 2 * inset, track_h)


def volume_row(layout, x, y, width, height, key_w, gap):
    layout.vol_down = Rect(x, y, key_w, height)
    layout.vol_up = Rect(x + width - key_w, y, key_w, height)
    layout.volume = Rect(x + key_w + gap, y, width - 2 * (key_w + gap), height)


# The soft-key bar's height at one density step: the main window has the
# screen less the bar, so every element stands above it.
BAR_HEIGHT = 26


def usable_height(height, s):
    return height // s - BAR_HEIGHT


def portrait(width, height, s):
    """240 wide (320, 240 or 400 high) times s."""
    u = Layout()
    display_parts(u, Rect(4, 4, 232, 86), 16, 16, 26, 26, 58, 6, 68, 18, 4)
    u.transport = row_of(5, 4, 94, 232, 36, 3)
    volume_row(u, 4, 134, 232, 24, 32, 4)
    u.files = None
    u.filedir = Rect(4, 162, 232, 16)
    u.filelist = Rect(4, 178, 232, usable_height(height, s) - 182)
    return scale(u, s, 12)


def landscape(width, height, s):
    """320 or 400 wide, 240 high, times s: the transport row along the
    bottom, above the soft keys."""
    wide = width // s
    high = usable_height(height, s)
    u = Layout()
    display_parts(u, Rect(4, 4, 152, 104), 16, 17, 30, 26, 62, 8, 80, 18, 4)
    volume_row(u, 4, 112, 152, 28, 30, 4)
    u.transport = row_of(5, 4, high - 64, wide - 8, 60, 4)
    u.files = None
    u.filedir = Rect(164, 4, wide - 168, 18)
    u.filelist = Rect(164, 22, wide - 168, high - 64 - 4 - 22)
    return scale(u, s, 12)


def smartphone(width, height, s):
    """176 x 220: the file list lives in a frame of its own."""
    u = Layout()
    display_parts(u, Rect(3, 3, 170, 84), 14, 15, 28, 22, 54, 6, 64, 18, 4)
    u.transport = row_of(5, 3, 91, 170, 52, 3)
    volume_row(u, 3, 149, 170, 34, 34, 4)
    u.files = Rect(0, 0, 176, 220)
    u.filedir = Rect(0, 0, 176, 18)
    u.filelist = Rect(0, 18, 176, 202)
    return scale(u, s, 11)


def scale(u, s, font):
    for name, value in list(vars(u).items()):
        if isinstance(value, Rect):
            setattr(u, name, value.scaled(s))
    u.transport = [r.scaled(s) for r in u.transport]
    u.glyph = (u.glyph[0] * s, u.glyph[1] * s)
    u.font = font * s
    u.s = s
    return u


SKINS = [  # folder, width, height, layout, scale, description
    ("default", 240, 320, portrait, 1, "240 x 320 screens"),
    ("default_land", 320, 240, landscape, 1, "320 x 240 screens"),
    ("default_vga", 480, 640, portrait, 2, "480 x 640 screens"),
    ("default_vga_land", 640, 480, landscape, 2, "640 x 480 screens"),
    ("default_sq", 240, 240, portrait, 1, "240 x 240 screens"),
    ("default_vga_sq", 480, 480, portrait, 2, "480 x 480 screens"),
    ("default_sp", 176, 220, smartphone, 1, "176 x 220 screens"),
    ("default_wvga", 480, 800, portrait, 2, "480 x 800 screens"),
    ("default_wvga_land", 800, 480, landscape, 2, "800 x 480 screens"),
]

# ---------------------------------------------------------------- drawing


def draw_background(width, height, u):
    s = u.s
    back = Picture(width, height)
    back.fill(0, 0, width, height, vertical(BACK_TOP, BACK_BOTTOM, 0, height))
    d = u.display
    back.paint(rounded_rect(d.x, d.y, d.w, d.h, 6 * s), PANEL_EDGE, bounds(d.x, d.y, d.w, d.h))
    back.paint(rounded_rect(d.x + s, d.y + s, d.w - 2 * s, d.h - 2 * s, 5 * s),
               vertical(PANEL_TOP, PANEL_BOTTOM, d.y, d.h), bounds(d.x, d.y, d.w, d.h))
    for bar, colour in zip(fill_bars(u), (GROOVE, VOLUME_GROOVE)):
        back.paint(bar_shape(bar), colour, bounds(bar.x, bar.y, bar.w, bar.h))
    for segment in meter_segments(u):
        back.paint(segment[0], GROOVE, segment[1])
    if not u.files:
        f = Rect(u.filedir.x, u.filedir.y, u.filedir.w, u.filedir.h + u.filelist.h)
        back.paint(rounded_rect(f.x, f.y, f.w, f.h, 3 * s), LIST_EDGE, bounds(f.x, f.y, f.w, f.h))
        back.paint(rounded_rect(f.x + s, f.y + s, f.w - 2 * s, f.h - 2 * s, 2 * s), LIST_FACE,
                   bounds(f.x, f.y, f.w, f.h))
    return back


def slider_parts(slider, thumb_w):
    """The bar inside a slider (slider coordinates) for a thumb width."""
    thickness = max(4, slider.h // 4)
    thickness += (slider.h - thickness) % 2
    return Rect(thumb_w // 2, (slider.h - thickness) // 2, slider.w - 2 * (thumb_w // 2), thickness)


def thumb_width(slider):
    return slider.h * 3 // 4 | 1


def fill_bars(u):
    """The grooves of both sliders in frame coordinates."""
    bars = []
    for slider in (u.track, u.volume):
        bar = slider_parts(slider, thumb_width(slider))
        bars.append(Rect(slider.x + bar.x, slider.y + bar.y, bar.w, bar.h))
    return bars


def bar_shape(bar):
    return rounded_rect(bar.x, bar.y, bar.w, bar.h, bar.h / 2.0)


def meter_segments(u, lit=False):
    m = u.meter
    count = 24
    gap = max(1, u.s)
    width = (m.w - gap * (count - 1)) / float(count)
    segments = []
    for i in range(count):
        x = m.x + i * (width + gap)
        colour = GREEN if i < count * 0.6 else AMBER if i < count * 0.85 else RED
        segments.append((rounded_rect(x, m.y, width, m.h, min(width, m.h) / 3.0), bounds(x, m.y, width, m.h), colour))
    return segments


def draw_icon(picture, kind, cx, cy, size, colour):
    """An icon centred at (cx, cy), size its height in pixels."""
    h = size / 2.0
    box = (cx - size, cy - size, cx + size, cy + size)
    if kind == "rec":
        picture.paint(circle(cx, cy, h * 0.8), colour, box)
    elif kind == "play":
        picture.paint(polygon([(cx - h * 0.7, cy - h), (cx + h * 0.9, cy), (cx - h * 0.7, cy + h)]), colour, box)
    elif kind == "stop":
        picture.paint(rounded_rect(cx - h * 0.8, cy - h * 0.8, h * 1.6, h * 1.6, h * 0.15), colour, box)
    elif kind == "pause":
        w = h * 0.45
        picture.paint(union(rounded_rect(cx - h * 0.75, cy - h * 0.85, w, h * 1.7, w * 0.2),
                            rounded_rect(cx + h * 0.75 - w, cy - h * 0.85, w, h * 1.7, w * 0.2)), colour, box)
    elif kind in ("prev", "next"):
        d = 1 if kind == "next" else -1
        t = h * 0.75
        first = polygon([(cx - d * t * 1.2, cy - t), (cx, cy), (cx - d * t * 1.2, cy + t)][::d])
        second = polygon([(cx, cy - t), (cx + d * t * 1.2, cy), (cx, cy + t)][::d])
        bar = rounded_rect(cx + d * t * 1.2 - (h * 0.25 if d > 0 else 0), cy - t, h * 0.25, 2 * t, h * 0.05)
        picture.paint(union(first, second, bar), colour, box)
    elif kind in ("plus", "minus"):
        t = max(1.5, h * 0.28)
        shapes = [capsule(cx - h * 0.8, cy, cx + h * 0.8, cy, t / 2)]
        if kind == "plus":
            shapes.append(capsule(cx, cy - h * 0.8, cx, cy + h * 0.8, t / 2))
        picture.paint(union(*shapes), colour, box)


# What each button shows in its states 0 (normal), 1 (active), 2 (paused).
BUTTONS = [  # name, icon, active colour, paused icon
    ("Prev", "prev", None, None),
    ("Rec", "rec", RED, "pause"),
    ("Play", "play", GREEN, "pause"),
    ("Stop", "stop", None, None),
    ("Next", "next", None, None),
]
FRAMES = 7  # states 0-2, each released and pressed, then disabled


def draw_button_strip(atlas, x0, y0, w, h, s, icon, active, paused_icon, accent=None):
    radius = max(3, min(w, h) // 5)
    size = min(w, h) * 0.42
    for frame in range(FRAMES):
        state, pressed = frame // 2, frame % 2 == 1
        disabled = frame == FRAMES - 1
        x = x0 + frame * w
        face = rounded_rect(x, y0, w, h, radius)
        inner = rounded_rect(x + s, y0 + s, w - 2 * s, h - 2 * s, radius - s)
        box = bounds(x, y0, w, h)
        atlas.paint(face, FACE_EDGE, box)
        if disabled:
            atlas.paint(inner, DISABLED_FACE, box)
        else:
            top, bottom = (PRESSED_TOP, PRESSED_BOTTOM) if pressed else (FACE_TOP, FACE_BOTTOM)
            if state == 1 and active:
                top, bottom = mix(top, active, 0.22), mix(bottom, active, 0.22)
            atlas.paint(inner, vertical(top, bottom, y0, h), box)
            if not pressed:
                atlas.paint(capsule(x + radius, y0 + 1.5 * s, x + w - radius, y0 + 1.5 * s, 0.5 * s),
                            mix(top, (255, 255, 255), 0.35), box)
        colour = DISABLED_ICON if disabled else (accent or ICON)
        kind = icon
        if not disabled and active:
            colour = active if state >= 1 else mix(active, ICON, 0.35)
            if state == 2:
                kind = paused_icon
                colour = AMBER
        dy = s if pressed else 0
        draw_icon(atlas, kind, x + w / 2.0, y0 + h / 2.0 + dy, size, colour)


def button_mask(w, h):
    mask = Coverage(w, h)
    mask.paint(rounded_rect(0, 0, w, h, max(3, min(w, h) // 5)))
    return mask


def draw_digits(atlas, x0, y0, gw, gh):
    """Twelve glyphs 0-9, minus, separator: solid colour here, the shapes
    are in the alpha picture."""
    atlas.fill(x0, y0, 12 * gw, gh, LCD)
    alpha = Coverage(12 * gw, gh)
    segments = {"0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc", "5": "afgcd", "6": "afgedc",
                "7": "abc", "8": "abcdefg", "9": "abcdfg", "-": "g"}
    pad = max(2.0, gw * 0.16)
    t = max(1.6, gw * 0.15)
    for i, glyph in enumerate("0123456789-:"):
        x = i * gw
        left, right, top, bottom = x + pad + t / 2, x + gw - pad - t / 2, pad + t / 2, gh - pad - t / 2
        middle = (top + bottom) / 2.0
        gap = t * 0.6
        ends = {
            "a": (left + gap, top, right - gap, top), "d": (left + gap, bottom, right - gap, bottom),
            "g": (left + gap, middle, right - gap, middle),
            "f": (left, top + gap, left, middle - gap), "b": (right, top + gap, right, middle - gap),
            "e": (left, middle + gap, left, bottom - gap), "c": (right, middle + gap, right, bottom - gap),
        }
        box = bounds(x, 0, gw, gh)
        if glyph == ":":
            r = t * 0.65
            alpha.paint(union(circle(x + gw / 2.0, gh * 0.33, r), circle(x + gw / 2.0, gh * 0.67, r)), box)
            continue
        for name in segments[glyph]:
            ax, ay, bx, by = ends[name]
            alpha.paint(capsule(ax, ay, bx, by, t / 2), box)
    return alpha


def draw_knob(atlas, x0, y0, w, h):
    r = w / 2.0 - 0.5
    cx, cy = x0 + w / 2.0, y0 + h / 2.0
    atlas.fill(x0, y0, w, h, KNOB_EDGE)
    atlas.paint(circle(cx, cy, r - 1), vertical(KNOB_TOP, KNOB_BOTTOM, cy - r, 2 * r), bounds(x0, y0, w, h))
    alpha = Coverage(w, h)
    alpha.paint(circle(w / 2.0, h / 2.0, r))
    return alpha


def draw_mark(atlas, x0, y0, w, h):
    atlas.fill(x0, y0, w, h, AMBER)
    alpha = Coverage(w, h)
    alpha.paint(capsule(w / 2.0, w / 2.0, w / 2.0, h - w / 2.0, w / 2.0 - 0.25))
    return alpha


def draw_bar(atlas, x0, y0, back, frame_rect, bar, colours):
    """A level's full bar: the background under it with the lit bar on top,
    so that the revealed part joins the background seamlessly."""
    atlas.copy(back, frame_rect.x, frame_rect.y, frame_rect.w, frame_rect.h, x0, y0)
    shape = shift(bar_shape(Rect(bar.x, bar.y, bar.w, bar.h)), x0, y0)
    atlas.paint(shape, vertical(colours[0], colours[1], y0 + bar.y, bar.h),
                bounds(x0 + bar.x, y0 + bar.y, bar.w, bar.h))


def draw_meter(atlas, x0, y0, back, u):
    m = u.meter
    atlas.copy(back, m.x, m.y, m.w, m.h, x0, y0)
    for shape, box, colour in meter_segments(u):
        atlas.paint(shift(shape, x0 - m.x, y0 - m.y), colour, (box[0] - m.x + x0, y0, box[2] - m.x + x0, y0 + m.h))

# ---------------------------------------------------------------- skin file


class Atlas:
    """Places parts one under another in parts.png."""

    def __init__(self):
        self.parts = []
        self.height = 0
        self.width = 0

    def place(self, name, w, h):
        self.parts.append((name, 0, self.height, w, h))
        where = (0, self.height)
        self.height += h
        self.width = max(self.width, w)
        return where


def make_skin(folder, width, height, layout_of, s, description, out_root):
    u = layout_of(width, height, s)
    out = os.path.join(out_root, folder)
    os.makedirs(out, exist_ok=True)
    back = draw_background(width, height, u)

    gw, gh = u.glyph
    key_w, key_h = u.transport[0].w, u.transport[0].h
    vol_w, vol_h = u.vol_down.w, u.vol_down.h
    track_thumb, vol_thumb = thumb_width(u.track), thumb_width(u.volume)
    track_bar, vol_bar = slider_parts(u.track, track_thumb), slider_parts(u.volume, vol_thumb)
    mark_w = max(3, 3 * s)

    atlas = Atlas()
    at = {}
    at["digits"] = atlas.place("digits", 12 * gw, gh)
    for name, *_ in BUTTONS:
        at[name] = atlas.place(name, FRAMES * key_w, key_h)
    for name in ("VolDown", "VolUp"):
        at[name] = atlas.place(name, FRAMES * vol_w, vol_h)
    for name in ("RecL", "PlayL"):
        at[name] = atlas.place(name, u.track.w, u.track.h)
    at["VolL"] = atlas.place("VolL", u.volume.w, u.volume.h)
    at["VolLevel"] = atlas.place("VolLevel", u.meter.w, u.meter.h)
    at["thumb"] = atlas.place("thumb", track_thumb, u.track.h)
    at["volthumb"] = atlas.place("volthumb", vol_thumb, u.volume.h)
    at["BM"] = atlas.place("BM", mark_w, u.track.h)

    parts = Picture(atlas.width, atlas.height, (0, 0, 0))
    digits_alpha = draw_digits(parts, *at["digits"], gw, gh)
    for name, icon, active, paused in BUTTONS:
        draw_button_strip(parts, *at[name], key_w, key_h, s, icon, active, paused)
    draw_button_strip(parts, *at["VolDown"], vol_w, vol_h, s, "minus", None, None)
    draw_button_strip(parts, *at["VolUp"], vol_w, vol_h, s, "plus", None, None)
    for name, colours in (("RecL", REC_FILL), ("PlayL", PLAY_FILL)):
        draw_bar(parts, *at[name], back, u.track, track_bar, colours)
    draw_bar(parts, *at["VolL"], back, u.volume, vol_bar, VOL_FILL)
    draw_meter(parts, *at["VolLevel"], back, u)
    thumb_alpha = draw_knob(parts, *at["thumb"], track_thumb, u.track.h)
    vol_thumb_alpha = draw_knob(parts, *at["volthumb"], vol_thumb, u.volume.h)
    mark_alpha = draw_mark(parts, *at["BM"], mark_w, u.track.h)

    save_picture(back, os.path.join(out, "back.png"))
    save_picture(parts, os.path.join(out, "parts.png"))
    save_coverage(digits_alpha, os.path.join(out, "digits_a.png"))
    save_coverage(thumb_alpha, os.path.join(out, "thumb_a.png"))
    save_coverage(vol_thumb_alpha, os.path.join(out, "volthumb_a.png"))
    save_coverage(mark_alpha, os.path.join(out, "mark_a.png"))
    save_coverage(button_mask(key_w, key_h), os.path.join(out, "button_m.png"))
    save_coverage(button_mask(vol_w, vol_h), os.path.join(out, "small_m.png"))

    with open(os.path.join(out, "default.ts"), "w", newline="\n") as ts:
        ts.write(skin_text(width, height, u, at, description))


def lst(values):
    return "[" + ",".join(str(int(v)) for v in values) + "]"


def src(at, w, h):
    return lst([at[0], at[1], w, h])


def skin_text(width, height, u, at, description):
    gw, gh = u.glyph
    key_w, key_h = u.transport[0].w, u.transport[0].h
    vol_w, vol_h = u.vol_down.w, u.vol_down.h
    track_thumb, vol_thumb = thumb_width(u.track), thumb_width(u.volume)
    track_bar, vol_bar = slider_parts(u.track, track_thumb), slider_parts(u.volume, vol_thumb)
    mark_w = max(3, 3 * u.s)
    # Digit places right to left: seconds, tens, minutes, tens, hours, then
    # the place of a minus in front of a number that fills every place.
    cells = [7, 6, 4, 3, 1, 0]
    lines = ['<info [%d,%d] name="Vocel" author="Vocel" comments="Default skin for %s"/>'
             % (width, height, description)]
    lines.append('<panel [0,0,%d,%d] name="Back" file="back.png" src=%s>' % (width, height, lst([0, 0, width, height])))
    t = u.title
    text = 'font="Sans" size=%d' % u.font
    lines.append('  <text %s name="Title" %s weight=700 color=[232,240,248] scrolling/>' % (lst(t.box()), text))
    lines.append('  <text %s name="Info" %s color=[244,190,80] center/>' % (lst(t.box()), text))
    lines.append('  <time %s name="Time" digits=%s ticks=%s>' % (lst(u.time.box()), lst(c * gw for c in cells),
                                                                 lst([5 * gw, 2 * gw])))
    lines.append('    <sprite file="parts.png" src=%s alpha="digits_a.png"/>' % src(at["digits"], 12 * gw, gh))
    lines.append('  </time>')
    lines.append('  <level %s name="VolLevel" file="parts.png" src=%s/>'
                 % (lst(u.meter.box()), src(at["VolLevel"], u.meter.w, u.meter.h)))
    lines.append('  <slider %s name="Track">' % lst(u.track.box()))
    for name in ("RecL", "PlayL"):
        lines.append('    <level %s name="%s" file="parts.png" src=%s/>'
                     % (lst(track_bar.box()), name, lst([at[name][0] + track_bar.x, at[name][1] + track_bar.y])))
    lines.append('    <sprite name="BM" file="parts.png" src=%s alpha="mark_a.png"/>'
                 % src(at["BM"], mark_w, u.track.h))
    lines.append('    <sprite file="parts.png" src=%s alpha="thumb_a.png"/>' % src(at["thumb"], track_thumb, u.track.h))
    lines.append('  </slider>')
    for (name, *_), rect in zip(BUTTONS, u.transport):
        lines.append('  <button %s name="%s" file="parts.png" src=%s alpha="button_m.png"/>'
                     % (lst(rect.box()), name, src(at[name], FRAMES * key_w, key_h)))
    lines.append('  <button %s name="VolDown" file="parts.png" src=%s alpha="small_m.png"/>'
                 % (lst(u.vol_down.box()), src(at["VolDown"], FRAMES * vol_w, vol_h)))
    lines.append('  <slider %s name="Volume">' % lst(u.volume.box()))
    lines.append('    <level %s name="VolL" file="parts.png" src=%s/>'
                 % (lst(vol_bar.box()), lst([at["VolL"][0] + vol_bar.x, at["VolL"][1] + vol_bar.y])))
    lines.append('    <sprite file="parts.png" src=%s alpha="volthumb_a.png"/>'
                 % src(at["volthumb"], vol_thumb, u.volume.h))
    lines.append('  </slider>')
    lines.append('  <button %s name="VolUp" file="parts.png" src=%s alpha="small_m.png"/>'
                 % (lst(u.vol_up.box()), src(at["VolUp"], FRAMES * vol_w, vol_h)))
    if not u.files:
        lines += list_elements(u, "  ")
    lines.append('</panel>')
    if u.files:
        f = u.files
        lines.append('<frame name="Files">')
        lines.append('  <panel %s name="FilesBack" file="back.png" src=%s>' % (lst(f.box()), lst(f.box())))
        lines += list_elements(u, "    ")
        lines.append('  </panel>')
        lines.append('</frame>')
    return "\n".join(lines) + "\n"


def list_elements(u, indent):
    d, l = u.filedir, u.filelist
    # These two take left, top, right and bottom.
    return [indent + '<filedir %s name="FileDir"/>' % lst([d.x, d.y, d.x + d.w, d.y + d.h]),
            indent + '<filelist %s name="FileList" style="LVS_EX_FULLROWSELECT LVS_EX_ENABLEQUICKNAV"/>'
            % lst([l.x, l.y, l.x + l.w, l.y + l.h])]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(here)
    for skin in SKINS:
        make_skin(*skin, out_root)
        print("made", skin[0])


if __name__ == "__main__":
    main()
