#!/usr/bin/env python3
"""Draws the default desktop's pictures and writes them as BMP files.

Every picture is drawn by a small function below from rectangles, lines, ellipses and
text grids, so a change is made here and the files are regenerated, always byte for byte
the same. With --preview DIR the program also writes PNG previews of each picture and
mock-ups of the desktop, the system menu and the shut-down screen, composed the way the
shell's image loader draws the files.

It also draws the ZEPA logo: the installed program's icons (PNG, 32, 48 and 256 pixels)
and the window's icon, written as a table of the window code.

Usage: artwork.py [--out DIR] [--preview DIR] [--icons DIR] [--icon-source FILE]
"""

import argparse
import gzip
import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------------------
# Colours

# The desktop's sixteen colours. Every 4-bit picture uses this one table, and it is also
# the first sixteen entries of the wallpaper's table, so in an 8-bit display mode the
# pictures do not disturb each other's colours. Entry 0 is black and 15 white, as the
# loader's 1-bit drawing expects there.
SYSTEM_COLOURS = [
    (0, 0, 0),        # 0 black
    (0, 0, 128),      # 1 navy
    (0, 128, 0),      # 2 green
    (0, 128, 128),    # 3 teal, the wallpaper's field behind the icons
    (128, 0, 0),      # 4 maroon
    (128, 0, 128),    # 5 purple
    (128, 128, 0),    # 6 olive
    (192, 192, 192),  # 7 silver
    (128, 128, 128),  # 8 grey
    (0, 0, 255),      # 9 blue
    (0, 255, 0),      # 10 lime
    (0, 255, 255),    # 11 cyan
    (255, 0, 0),      # 12 red
    (255, 0, 255),    # 13 magenta
    (255, 255, 0),    # 14 yellow
    (255, 255, 255),  # 15 white
]
(BLACK, NAVY, GREEN, TEAL, MAROON, PURPLE, OLIVE, SILVER,
 GREY, BLUE, LIME, CYAN, RED, MAGENTA, YELLOW, WHITE) = SYSTEM_COLOURS

FIELD = TEAL


def to_565(colour):
    """The colour as the 16-bit desktop stores it, widened back to 8 bits per channel."""
    r, g, b = colour
    r, g, b = r >> 3, g >> 2, b >> 3
    return (r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2)


def check(condition, message):
    """Stops the program with message unless condition holds (also under python -O)."""
    if not condition:
        raise SystemExit("artwork: " + message)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


# ---------------------------------------------------------------------------------------
# Drawing surface


class Picture:
    """A w × h grid of (r, g, b) colours, top row first."""

    def __init__(self, w, h, colour=FIELD):
        self.w, self.h = w, h
        self.px = [colour] * (w * h)

    def get(self, x, y):
        return self.px[y * self.w + x]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def rect(self, x0, y0, x1, y1, c):
        """Filled rectangle, both corners inclusive."""
        for y in range(max(y0, 0), min(y1, self.h - 1) + 1):
            for x in range(max(x0, 0), min(x1, self.w - 1) + 1):
                self.px[y * self.w + x] = c

    def box(self, x0, y0, x1, y1, c):
        """Rectangle outline, both corners inclusive."""
        self.rect(x0, y0, x1, y0, c)
        self.rect(x0, y1, x1, y1, c)
        self.rect(x0, y0, x0, y1, c)
        self.rect(x1, y0, x1, y1, c)

    def bevel(self, x0, y0, x1, y1, face, light=WHITE, dark=GREY, edge=BLACK):
        """A raised face: black outline, light top-left inner edge, dark bottom-right."""
        self.rect(x0, y0, x1, y1, face)
        self.rect(x0 + 1, y0 + 1, x1 - 1, y0 + 1, light)
        self.rect(x0 + 1, y0 + 1, x0 + 1, y1 - 1, light)
        self.rect(x0 + 1, y1 - 1, x1 - 1, y1 - 1, dark)
        self.rect(x1 - 1, y0 + 1, x1 - 1, y1 - 1, dark)
        if edge is not None:
            self.box(x0, y0, x1, y1, edge)

    def sunken(self, x0, y0, x1, y1, face):
        """A lowered face: dark top-left edges, light bottom-right."""
        self.rect(x0, y0, x1, y1, face)
        self.rect(x0, y0, x1, y0, GREY)
        self.rect(x0, y0, x0, y1, GREY)
        self.rect(x0 + 1, y0 + 1, x1 - 1, y0 + 1, BLACK)
        self.rect(x0 + 1, y0 + 1, x0 + 1, y1 - 1, BLACK)
        self.rect(x0, y1, x1, y1, WHITE)
        self.rect(x1, y0, x1, y1, WHITE)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x1 > x0 else -1), (1 if y1 > y0 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def ellipse(self, cx, cy, rx, ry, c):
        """Filled ellipse centred on (cx, cy); half-integer centres give even sizes."""
        for y in range(self.h):
            for x in range(self.w):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                    self.px[y * self.w + x] = c

    def polygon(self, points, c):
        """Filled polygon; a pixel is inside when its centre is."""
        n = len(points)
        for y in range(self.h):
            yc = y + 0.5
            xs = []
            for i in range(n):
                (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(max(0, round(a)), min(self.w, round(b))):
                    self.px[y * self.w + x] = c

    def grid(self, x0, y0, rows, key):
        """Pixel art from text: each character is looked up in key; others are skipped."""
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch in key:
                    self.put(x0 + dx, y0 + dy, key[ch])

    def outline(self, inside, c):
        """Draws c on every pixel outside the shape that touches it side-on; the shape is
        the set of pixels for which inside(colour) is true."""
        hits = []
        for y in range(self.h):
            for x in range(self.w):
                if inside(self.get(x, y)):
                    continue
                for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
                    if 0 <= nx < self.w and 0 <= ny < self.h and inside(self.get(nx, ny)):
                        hits.append((x, y))
                        break
        for x, y in hits:
            self.put(x, y, c)

    def shade_edges(self, face, dark):
        """Darkens the pixels of colour face that have black below or to the right: the
        shaded side of a shape outlined in black and lit from the top left."""
        hits = [(x, y) for y in range(self.h - 1) for x in range(self.w - 1)
                if self.get(x, y) == face
                and BLACK in (self.get(x + 1, y), self.get(x, y + 1))]
        for x, y in hits:
            self.put(x, y, dark)


# ---------------------------------------------------------------------------------------
# BMP files: BITMAPINFOHEADER, uncompressed, rows bottom-up, each padded to 4 bytes


def stride(w, depth):
    return (w * depth + 31) // 32 * 4


def bmp_table(depth, table):
    """The colour table written into a file of this depth (1-bit files carry black and
    white for other programs; the desktop's loader draws them white on black anyway)."""
    if depth == 1:
        return [BLACK, WHITE]
    if depth == 24:
        return []
    check(len(table) == 1 << depth, "a %d-bit table has %d entries" % (depth, 1 << depth))
    return table


def bmp_bytes(pic, depth, table=None):
    table = bmp_table(depth, table)
    index = {c: i for i, c in reversed(list(enumerate(table)))}
    if depth == 1:
        check(pic.w % 16 == 0, "the loader draws 1-bit rows in groups of 16 pixels")
    rows = []
    for y in range(pic.h - 1, -1, -1):
        line = pic.px[y * pic.w:(y + 1) * pic.w]
        if depth == 24:
            data = bytearray()
            for r, g, b in line:
                data += bytes((b, g, r))
        else:
            missing = [c for c in line if c not in index]
            check(not missing, "colour %s is not in the %d-bit table" % (missing[:1], depth))
            values = [index[c] for c in line]
            per_byte = 8 // depth
            data = bytearray()
            for i in range(0, len(values), per_byte):
                byte = 0
                for k in range(per_byte):
                    v = values[i + k] if i + k < len(values) else 0
                    byte |= v << (8 - depth * (k + 1))
                data.append(byte)
        data += bytes(stride(pic.w, depth) - len(data))
        rows.append(bytes(data))
    pixels = b"".join(rows)
    offset = 14 + 40 + 4 * len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, pic.w, pic.h, 1, depth, 0, len(pixels),
                       2835, 2835, len(table), 0)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in table)
    return header + info + colours + pixels


def read_bmp(data):
    """Decodes a file of ours back into (w, h, depth, pixels), checking every header
    field the desktop's loader relies on."""
    sig, size, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
    (hsize, w, h, planes, depth, compression, image_size,
     _, _, used, _) = struct.unpack_from("<IiiHHIIiiII", data, 14)
    check(sig == b"BM" and hsize == 40 and planes == 1 and compression == 0,
          "not an uncompressed BMP file with a 40-byte header")
    check(w > 0 and h > 0 and depth in (1, 4, 8, 24), "a size or depth the loader skips")
    entries = {1: 2, 4: 16, 8: 256, 24: 0}[depth]
    check(used == entries and offset == 54 + 4 * entries, "a colour table of another size")
    s = stride(w, depth)
    check(image_size == s * h and size == offset + s * h == len(data),
          "sizes in the header that do not match the rows")
    table = [struct.unpack_from("<BBBB", data, 54 + 4 * i)[2::-1] for i in range(entries)]
    px = []
    for r in range(h):
        row = data[offset + (h - 1 - r) * s: offset + (h - r) * s]
        for x in range(w):
            if depth == 24:
                b, g, rr = row[3 * x: 3 * x + 3]
                px.append((rr, g, b))
            else:
                bit = x * depth
                v = row[bit // 8] >> (8 - depth - bit % 8) & ((1 << depth) - 1)
                if depth == 1:  # set bits white and clear bits black, whatever the table
                    px.append(WHITE if v else BLACK)
                else:
                    px.append(table[v])
    return w, h, depth, px


# ---------------------------------------------------------------------------------------
# Previews: PNG files and mock-ups of the screens that show the pictures


def png_bytes(pic, scale=1):
    raw = bytearray()
    for y in range(pic.h):
        row = bytearray()
        for c in pic.px[y * pic.w:(y + 1) * pic.w]:
            row += bytes(c) * scale
        raw += (b"\0" + row) * scale

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", pic.w * scale, pic.h * scale, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def draw_file(screen, data, x, y):
    """Draws a BMP file of ours as the desktop's loader does at 16 bits per pixel."""
    w, h, _, px = read_bmp(data)
    for r in range(h):
        for c in range(w):
            screen.put(x + c, y + r, to_565(px[r * w + c]))


def load_font(path="/usr/share/consolefonts/Lat15-VGA16.psf.gz"):
    """An 8 × 16 console font for the mock-ups' texts, or None; the texts are then drawn
    as bars."""
    try:
        data = gzip.open(path).read()
    except OSError:
        return None
    mode, height = data[2], data[3]
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * height: 4 + (i + 1) * height] for i in range(count)]
    font = {}
    pos, glyph = 4 + count * height, 0
    while mode & 2 and pos + 1 < len(data) and glyph < count:
        code = struct.unpack_from("<H", data, pos)[0]
        pos += 2
        if code == 0xFFFF:
            glyph += 1
        elif code < 0xFFFE:
            font.setdefault(chr(code), glyphs[glyph])
    return font


def draw_text(screen, font, x, y, text, colour):
    for i, ch in enumerate(text):
        glyph = font.get(ch) if font else None
        for row in range(16):
            bits = glyph[row] if glyph else (0x7E if 5 <= row <= 11 and ch != " " else 0)
            for col in range(8):
                if bits & (0x80 >> col):
                    screen.put(x + 8 * i + col, y + row, to_565(colour))


def draw_hline(screen, x0, x1, y, colour):
    for x in range(x0, x1 + 1):
        screen.put(x, y, to_565(colour))


def grey(n):
    return (n, n, n)


def draw_taskbar(screen, files, font):
    for i in range(21):
        draw_hline(screen, 0, 640, 459 + i, grey(255 - 5 * i))
    for i in range(21):
        draw_hline(screen, 565, 640, 459 + i, (0, 155 - 5 * i, 255 - 5 * i))
    draw_hline(screen, 0, 640, 458, BLACK)
    draw_text(screen, font, 596, 462, "10:42", BLACK)
    draw_text(screen, font, 5, 462, "ZEPA v0.1", BLACK)
    draw_file(screen, files["happy.BMP"], 567, 461)


def draw_window(screen, files, font, x1, y1, x2, y2, title):
    for y in range(y1, y2 + 1):
        draw_hline(screen, x1, x2, y, grey(55))
    for i in range(1, 21):
        draw_hline(screen, x1, x2, y1 + i, grey(255 - 5 * i))
    draw_hline(screen, x1, x2, y1 + 20, BLACK)
    draw_file(screen, files["xbut.bmp"], x2 - 15, y1 + 3)
    draw_hline(screen, x1, x2, y1, BLACK)
    draw_hline(screen, x1, x2, y2, BLACK)
    for y in range(y1, y2 + 1):
        screen.put(x1, y, BLACK)
        screen.put(x2, y, BLACK)
    draw_text(screen, font, x1 + 6, y1 + 3, title, BLACK)


def desktop_mockup(files, font, wallpaper):
    screen = Picture(640, 480, to_565((0, 50, 140)))
    draw_file(screen, files[wallpaper], 0, 0)
    for name, (x, y), label, (lx, ly), _ in DESKTOP_ICONS:
        draw_file(screen, files[name], x, y)
        draw_text(screen, font, lx, ly, label, BLACK)
    draw_text(screen, font, 200, 113, "Holy shit! You're still using this old crap?",
              (220, 220, 220))
    draw_taskbar(screen, files, font)
    return screen


def menu_mockup(files, font, wallpaper):
    screen = desktop_mockup(files, font, wallpaper)
    draw_window(screen, files, font, 130, 140, 350, 400, "System Menu")
    for name, (x, y), label, (lx, ly) in MENU_ENTRIES:
        draw_file(screen, files[name], x, y)
        draw_text(screen, font, lx, ly, label, BLACK)
    draw_hline(screen, 130, 350, 285, BLACK)
    # A second window beside it, to show the close button at another window's edge.
    draw_window(screen, files, font, 400, 140, 570, 350, "Calculator")
    return screen


def shutdown_mockup(files, font):
    screen = Picture(640, 480, to_565((0, 50, 140)))
    draw_text(screen, font, 190, 170, "It is now safe to turn of your computer", BLACK)
    draw_file(screen, files["exit.bmp"], 135, 165)
    return screen


def crop(pic, x0, y0, x1, y1):
    out = Picture(x1 - x0, y1 - y0)
    out.px = [pic.get(x, y) for y in range(y0, y1) for x in range(x0, x1)]
    return out


def write_previews(folder, files, wallpaper):
    os.makedirs(folder, exist_ok=True)
    font = load_font()
    for name, data in files.items():
        if name.lower().endswith(".bmp"):
            w, h, _, px = read_bmp(data)
            pic = Picture(w, h)
            pic.px = [to_565(c) for c in px]
            scale = 1 if w > 100 else 4
            with open(os.path.join(folder, name + ".png"), "wb") as out:
                out.write(png_bytes(pic, scale))
    desktop = desktop_mockup(files, font, wallpaper)
    menu = menu_mockup(files, font, wallpaper)
    shots = {
        "desktop.png": (desktop, 1),
        "desktop-icons.png": (crop(desktop, 0, 30, 240, 400), 2),
        "desktop-tray.png": (crop(desktop, 480, 440, 640, 480), 4),
        "menu.png": (menu, 1),
        "menu-window.png": (crop(menu, 125, 135, 355, 405), 2),
        "close-buttons.png": (crop(menu, 320, 138, 580, 162), 4),
        "shutdown.png": (shutdown_mockup(files, font), 1),
    }
    for name, (pic, scale) in shots.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(png_bytes(pic, scale))


# ---------------------------------------------------------------------------------------
# The wallpaper: 640 × 480, 8 bits per pixel

WALLPAPER = "zepawall.bmp"

# The wallpaper's shades run from a light teal through the field colour to a deep blue.
# Each shade is exact at 5:6:5, and neighbouring shades are mixed with an ordered dither,
# so the 16-bit desktop shows smooth shading instead of bands.
SHADE_PATH = [(80, 184, 176), FIELD, (0, 40, 88)]

BAYER = [
    [0, 32, 8, 40, 2, 34, 10, 42], [48, 16, 56, 24, 50, 18, 58, 26],
    [12, 44, 4, 36, 14, 46, 6, 38], [60, 28, 52, 20, 62, 30, 54, 22],
    [3, 35, 11, 43, 1, 33, 9, 41], [51, 19, 59, 27, 49, 17, 57, 25],
    [15, 47, 7, 39, 13, 45, 5, 37], [63, 31, 55, 23, 61, 29, 53, 21],
]


def quantize_565(colour):
    r, g, b = colour
    return (r & ~7, g & ~3, b & ~7)


def shade_levels():
    """The shades along SHADE_PATH, lightest first, and the field colour's place."""
    levels = []
    for a, b in zip(SHADE_PATH, SHADE_PATH[1:]):
        for k in range(64):
            c = quantize_565(mix(a, b, k / 64))
            if not levels or levels[-1] != c:
                levels.append(c)
    levels.append(SHADE_PATH[-1])
    return levels, levels.index(FIELD)


def dithered(levels, pos, x, y):
    """The shade at fractional place pos in levels, mixed with its neighbour by the
    ordered dither at screen pixel (x, y)."""
    pos = min(max(pos, 0.0), len(levels) - 1.0)
    base = int(pos)
    if pos - base > (BAYER[y % 8][x % 8] + 0.5) / 64:
        base += 1
    return levels[base]


def smoothstep(v):
    v = min(max(v, 0.0), 1.0)
    return v * v * (3 - 2 * v)


def airship_shape():
    """The airship drawn in relief at the lower right: 1 on the hull, fins and gondola,
    2 on the ribs of the hull, 0 elsewhere."""
    shape = Picture(640, 480, 0)
    cx, cy, ry = 470, 298, 38

    def half_height(x):  # a blunt nose and a long tail tapering to a point
        if x >= cx:
            d = (x - cx) / 112
            return ry * (1 - d * d) ** 0.5 if d < 1 else 0
        d = (cx - x) / 168
        return ry * (1 - d ** 1.8) ** 0.6 if d < 1 else 0

    for x in range(300, 600):
        half = half_height(x)
        if half > 0.5:
            shape.rect(x, round(cy - half), x, round(cy + half), 1)
    shape.polygon([(312, cy - 44), (330, cy - 44), (372, cy - 22), (322, cy - 6)], 1)
    shape.polygon([(312, cy + 44), (330, cy + 44), (372, cy + 22), (322, cy + 6)], 1)
    shape.rect(470, cy + 36, 472, cy + 42, 1)
    shape.rect(500, cy + 36, 502, cy + 42, 1)
    shape.ellipse(486, cy + 46, 24, 6, 1)
    for rib in (390, 440, 520):
        half = half_height(rib)
        for y in range(round(cy - half) + 3, round(cy + half) - 2):
            bulge = round(6 * (1 - ((y - cy) / half) ** 2) ** 0.5)
            shape.put(rib + bulge, y, 2)
    return shape


def wallpaper_depth(shape, x, y):
    """How far towards the deep blue (1) or the light teal (below 0) a pixel lies; 0 is
    the field colour, which fills the left part of the screen where the icons sit."""
    t = smoothstep((x - 215) / 425) * (0.3 + 0.7 * smoothstep(y / 458))
    here = shape.get(x, y)
    behind = shape.get(x - 2, y - 2)
    if here:
        if not behind:
            return t - 0.7  # the lit upper-left rim
        return t - 0.3 + (0.15 if here == 2 else 0)
    return t + 0.3 if behind else t  # the shadow cast to the lower right


def wallpaper():
    levels, field = shade_levels()
    shape = airship_shape()
    pic = Picture(640, 480)
    for y in range(480):
        for x in range(640):
            t = wallpaper_depth(shape, x, y)
            pos = field + t * ((len(levels) - 1 - field) if t >= 0 else field)
            pic.px[y * 640 + x] = dithered(levels, pos, x, y)
    return pic


def wallpaper_table():
    """The 256-colour table of the wallpaper and the 8-bit icon: the desktop's sixteen
    colours, then the wallpaper's shades, then black."""
    levels, _ = shade_levels()
    table = SYSTEM_COLOURS + [c for c in levels if c not in SYSTEM_COLOURS]
    check(len(table) <= 256, "the wallpaper needs %d colours" % len(table))
    return table + [BLACK] * (256 - len(table))


# ---------------------------------------------------------------------------------------
# Desktop icons. They are drawn opaque, so each one's background is the field colour on
# which the wallpaper shows them.

DIGITS = {  # 3 × 5 figures for the little screens
    "4": ["#.#", "#.#", "###", "..#", "..#"],
    "2": ["###", "..#", "###", "#..", "###"],
    "C": [".##", "#..", "#..", "#..", ".##"],
    ":": ["...", ".#.", "...", ".#.", "..."],
    "\\": ["#..", "#..", ".#.", "..#", "..#"],
    ">": ["#..", ".#.", "..#", ".#.", "#.."],
    "_": ["...", "...", "...", "...", "###"],
}


def figures(pic, x, y, text, colour):
    for i, ch in enumerate(text):
        pic.grid(x + 4 * i, y, DIGITS[ch], {"#": colour})


def draw_computer():
    """My Computer: a monitor showing the desktop, standing on a desktop case."""
    pic = Picture(48, 48)
    levels, field = shade_levels()
    pic.bevel(7, 2, 40, 32, SILVER)
    pic.rect(8, 31, 39, 31, GREY)
    pic.sunken(10, 5, 37, 28, BLACK)
    for y in range(7, 28):  # the screen: the wallpaper's shading in miniature
        for x in range(12, 37):
            pos = field + (x - 12 + y - 7) / 44 * (len(levels) - 1 - field)
            pic.put(x, y, dithered(levels, pos, x, y))
    for y in (9, 16):  # two icons with their labels
        pic.rect(14, y, 17, y + 3, WHITE)
        pic.rect(14, y + 5, 17, y + 5, BLACK)
    pic.rect(12, 26, 36, 27, SILVER)  # the taskbar
    pic.rect(12, 26, 36, 26, WHITE)
    pic.rect(33, 26, 36, 27, BLUE)
    pic.rect(35, 29, 37, 30, LIME)  # the monitor's power lamp
    pic.rect(19, 33, 28, 34, GREY)  # the stand
    pic.rect(17, 33, 17, 34, BLACK)
    pic.rect(30, 33, 30, 34, BLACK)
    pic.rect(18, 33, 18, 34, SILVER)
    pic.rect(29, 33, 29, 34, GREY)
    pic.bevel(2, 35, 45, 45, SILVER)
    pic.rect(26, 38, 41, 39, BLACK)  # the floppy drive's slot
    pic.rect(26, 40, 41, 40, WHITE)
    pic.rect(5, 41, 6, 42, LIME)  # power lamp and button
    pic.bevel(9, 38, 13, 42, SILVER)
    return pic


def draw_documents():
    """My Documents: a yellow folder with papers in it."""
    pic = Picture(48, 48)
    pic.polygon([(3, 11), (5, 9), (17, 9), (19, 12), (43, 12), (43, 41), (3, 41)], OLIVE)
    pic.outline(lambda c: c == OLIVE, BLACK)
    for x0, y0, shade in ((10, 6, SILVER), (8, 8, WHITE)):  # two sheets, the back one grey
        pic.rect(x0, y0, x0 + 28, y0 + 26, shade)
        pic.box(x0, y0, x0 + 28, y0 + 26, BLACK)
    for i, length in enumerate((20, 16, 22, 12, 18)):
        pic.rect(11, 12 + 3 * i, 11 + length, 12 + 3 * i, NAVY if i == 0 else GREY)
    front = [(9, 20), (46, 20), (42, 43), (3, 43)]
    pic.polygon(front, YELLOW)
    pic.outline(lambda c: c == YELLOW, BLACK)
    pic.shade_edges(YELLOW, OLIVE)
    pic.line(10, 21, 44, 21, WHITE)
    pic.line(9, 22, 5, 41, WHITE)
    return pic


def draw_notepad():
    """Text Viewer: a spiral notepad with lines of text and a magnifying glass."""
    pic = Picture(48, 48)
    pic.rect(8, 6, 38, 44, WHITE)
    pic.rect(8, 6, 38, 11, RED)
    pic.rect(8, 11, 38, 11, MAROON)
    pic.rect(37, 12, 37, 43, SILVER)
    pic.rect(9, 43, 37, 43, SILVER)
    pic.box(8, 6, 38, 44, BLACK)
    pic.rect(39, 8, 39, 45, GREY)  # the pages beneath
    pic.rect(10, 45, 39, 45, GREY)
    for x in range(11, 37, 5):  # the spiral binding
        pic.rect(x, 3, x + 1, 3, BLACK)
        pic.rect(x - 1, 4, x - 1, 8, BLACK)
        pic.rect(x + 2, 4, x + 2, 8, BLACK)
        pic.rect(x, 4, x + 1, 8, SILVER)
        pic.rect(x, 4, x, 7, WHITE)
    for i, length in enumerate((22, 18, 24, 14, 20, 23, 10)):
        pic.rect(11, 15 + 4 * i, 11 + length, 15 + 4 * i, NAVY if i == 0 else BLACK)
    pic.line(35, 36, 43, 44, MAROON)  # the magnifier's handle
    pic.line(36, 36, 44, 44, MAROON)
    pic.line(35, 37, 43, 45, BLACK)
    pic.line(37, 36, 45, 44, BLACK)
    pic.ellipse(29.5, 30.5, 8, 8, BLACK)
    pic.ellipse(29.5, 30.5, 6.5, 6.5, SILVER)
    pic.ellipse(29.5, 30.5, 5, 5, CYAN)
    pic.rect(26, 27, 27, 28, WHITE)
    pic.rect(26, 29, 26, 29, WHITE)
    return pic


def draw_paint():
    """Paint Brush: an artist's palette with blobs of paint and a brush across it."""
    pic = Picture(48, 48)
    pic.ellipse(22, 29, 19, 14, OLIVE)
    pic.ellipse(21, 28, 18, 13, YELLOW)
    pic.outline(lambda c: c in (OLIVE, YELLOW), BLACK)
    pic.ellipse(30, 35, 4, 3.5, BLACK)  # the thumb hole
    pic.ellipse(30, 35, 3, 2.5, FIELD)
    for cx, cy, colour in ((10, 27, RED), (15, 20, BLUE), (24, 18, LIME),
                           (33, 21, MAGENTA), (12, 35, WHITE), (20, 37, CYAN)):
        pic.ellipse(cx, cy, 3, 2.5, BLACK)
        pic.ellipse(cx, cy, 2, 1.5, colour)
    pic.polygon([(44, 2), (47, 5), (33, 19), (30, 16)], MAROON)  # the handle
    pic.line(44, 3, 31, 16, RED)
    pic.polygon([(30, 16), (33, 19), (30, 22), (27, 19)], SILVER)  # the ferrule
    pic.polygon([(27, 19), (30, 22), (25, 27), (21, 28), (22, 24)], RED)  # the bristles
    pic.outline(lambda c: c in (MAROON, RED, SILVER), BLACK)
    pic.line(27, 21, 24, 24, MAROON)
    return pic


def draw_calculator():
    """Calculator: keys and a lit display; 39 × 39 to sit inside its click rectangle."""
    pic = Picture(39, 39)
    pic.bevel(5, 1, 33, 37, SILVER)
    pic.sunken(8, 4, 30, 12, GREEN)
    figures(pic, 18, 6, "42", LIME)
    for row in range(4):
        for col in range(4):
            x, y = 8 + 6 * col, 15 + 5 * row
            face = RED if (row, col) == (0, 0) else NAVY if col == 3 else GREY
            pic.bevel(x, y, x + 4, y + 3, face, light=WHITE if face == GREY else SILVER,
                      dark=BLACK, edge=None)
            pic.rect(x + 1, y + 1, x + 3, y + 2, face)
            pic.rect(x, y + 3, x + 4, y + 3, BLACK)
            pic.rect(x + 4, y, x + 4, y + 3, BLACK)
            pic.rect(x, y, x + 3, y, WHITE)
            pic.rect(x, y, x, y + 2, WHITE)
    return pic


def draw_dos_window():
    """Run Dos App: a window with the command prompt in it."""
    pic = Picture(48, 48)
    pic.bevel(2, 5, 45, 42, SILVER)
    pic.rect(4, 7, 43, 13, NAVY)
    pic.bevel(37, 8, 42, 12, SILVER, dark=GREY, edge=BLACK)
    pic.rect(5, 9, 9, 11, WHITE)
    pic.sunken(4, 15, 43, 40, BLACK)
    figures(pic, 7, 18, "C:\\>_", SILVER)
    pic.rect(7, 26, 19, 26, GREY)
    pic.rect(7, 30, 27, 30, GREY)
    return pic


def draw_globe():
    """VYX Browser: a lit globe in an orbit; 24 bits for its smooth shading and rim."""
    pic = Picture(48, 48)
    cx, cy, r = 24.0, 24.0, 18.0
    continents = [(-0.9, 0.55, 0.55, 0.45), (-0.5, -0.35, 0.35, 0.6),
                  (0.55, 0.45, 0.75, 0.35), (0.75, -0.1, 0.3, 0.45), (1.2, -0.6, 0.35, 0.2)]
    for y in range(48):
        for x in range(48):
            dx, dy = (x + 0.5 - cx) / r, (y + 0.5 - cy) / r
            dist = (dx * dx + dy * dy) ** 0.5
            if dist >= 1.0:
                continue
            dz = (1 - dist * dist) ** 0.5
            lat, lon = math.asin(-dy), math.atan2(dx, dz)
            wobble = 0.12 * math.sin(5 * lon + 3 * lat)
            land = any(((lon - a) / ra) ** 2 + ((lat - b) / rb) ** 2 < 1 + wobble
                       for a, b, ra, rb in continents)
            base = (235, 240, 245) if abs(lat) > 1.2 else (40, 168, 56) if land \
                else (24, 88, 216)
            light = max(0.0, -0.5 * dx - 0.5 * dy + 0.7 * dz)
            c = tuple(min(255, round(v * (0.3 + 0.85 * light))) for v in base)
            if light > 0.93:  # the glint
                c = mix(c, WHITE, min(1.0, (light - 0.93) * 8))
            rim = (1 - dist) * r  # pixels from the globe's edge
            if rim < 1.0:
                c = mix(FIELD, mix(c, BLACK, 0.5), rim)
            elif rim < 2.0:
                c = mix(c, BLACK, 0.5 * (2.0 - rim))
            pic.put(x, y, c)
    orbit = [(cx + 22.5 * math.cos(a), cy + 2 + 8 * math.sin(a) - 5 * math.cos(a),
              math.sin(a) > 0) for a in (i / 360 * 2 * math.pi for i in range(360))]
    for y in range(48):
        for x in range(48):
            px, py = x + 0.5, y + 0.5
            dist, ox, oy, front = min((math.hypot(px - ox, py - oy), ox, oy, f)
                                      for ox, oy, f in orbit)
            on_globe = (px - cx) ** 2 + (py - cy) ** 2 < r * r
            if dist < 1.6 and (front or not on_globe):  # behind the globe at the top
                ring = (255, 224, 64) if py < oy else (208, 136, 0)
                pic.put(x, y, mix(pic.get(x, y), ring, min(1.0, 1.6 - dist)))
    return pic


def draw_slide_game():
    """Find the Dot: a board of sliding tiles, one gap, and the red dot to find."""
    pic = Picture(48, 48)
    pic.sunken(2, 2, 45, 45, NAVY)
    for row in range(4):
        for col in range(4):
            if (row, col) == (2, 1):
                continue  # the gap the tiles slide into
            x, y = 4 + 10 * col, 4 + 10 * row
            pic.bevel(x, y, x + 9, y + 9, SILVER, edge=None)
            pic.rect(x + 9, y, x + 9, y + 9, BLACK)
            pic.rect(x, y + 9, x + 9, y + 9, BLACK)
    pic.grid(25, 15, ["..KKK..", ".KRRRK.", "KRWRRMK", "KRRRRMK", "KRRRMMK", ".KMMMK.",
                      "..KKK.."], {"K": BLACK, "R": RED, "M": MAROON, "W": WHITE})
    return pic


# ---------------------------------------------------------------------------------------
# The taskbar's system-menu button and the windows' close button


def draw_happy():
    """The system-menu button: a smiling face on the taskbar's blue tray. It is drawn at
    (567, 461), so its background carries the tray's shading row by row (24 bits)."""
    pic = Picture(20, 18)
    for r in range(18):
        i = r + 2  # row 461 + r is row i of the tray
        pic.rect(0, r, 19, r, (0, 155 - 5 * i, 255 - 5 * i))
    cx, cy, rad = 10.0, 9.0, 8.0
    for y in range(18):
        for x in range(20):
            dx, dy = (x + 0.5 - cx) / rad, (y + 0.5 - cy) / rad
            dist = (dx * dx + dy * dy) ** 0.5
            if dist >= 1.0:
                continue
            light = max(0.0, 1 - 0.6 * (((dx + 0.4) ** 2 + (dy + 0.45) ** 2) ** 0.5))
            face = mix((232, 152, 0), (255, 252, 120), light)
            rim = (1 - dist) * rad
            pic.put(x, y, face if rim >= 1 else mix(pic.get(x, y), BLACK, 0.5 + rim / 2))
    pic.grid(5, 4, [
        "..........",
        "..K....K..",
        "..K....K..",
        "..K....K..",
        "..........",
        "..........",
        ".K......K.",
        "..K....K..",
        "...KKKK...",
    ], {"K": BLACK})
    return pic


def draw_close_button():
    """The close button, black and white. It is drawn at the title bar's right end with
    its last column under the window's outline, so it shows as a black tab with a white
    cross; 16 pixels wide because the loader draws 1-bit rows 16 pixels at a time."""
    pic = Picture(16, 14, BLACK)
    pic.grid(0, 0, [
        "................",
        "................",
        "...##.....##....",
        "...###...###....",
        "....###.###.....",
        ".....#####......",
        "......###.......",
        ".....#####......",
        "....###.###.....",
        "...###...###....",
        "...##.....##....",
        "................",
        "................",
        "................",
    ], {"#": WHITE})
    return pic


# ---------------------------------------------------------------------------------------
# The system menu's pictures: raised tiles, so they sit on the dark window body and on the
# shut-down screen's blue alike.


def tile():
    pic = Picture(48, 48, SILVER)
    pic.bevel(0, 0, 47, 47, SILVER)
    return pic


def draw_control_panel():
    """Setup: a control panel with three sliders."""
    pic = tile()
    pic.sunken(6, 6, 41, 41, GREY)
    for i, (knob, colour) in enumerate(((26, RED), (14, LIME), (30, YELLOW))):
        x = 12 + 11 * i
        pic.rect(x, 10, x + 1, 37, BLACK)
        pic.rect(x + 2, 10, x + 2, 37, WHITE)
        for y in range(12, 37, 6):
            pic.rect(x - 4, y, x - 3, y, BLACK)
        pic.bevel(x - 3, knob - 3, x + 5, knob + 3, SILVER)
        pic.rect(x - 1, knob, x + 3, knob, colour)
    return pic


def draw_install():
    """Install Program: a disk going down into an open box."""
    pic = tile()
    pic.polygon([(8, 28), (14, 22), (34, 22), (40, 28)], OLIVE)  # the inside of the box
    pic.polygon([(3, 22), (8, 28), (14, 22), (10, 17)], YELLOW)  # the flaps, opened out
    pic.polygon([(45, 22), (40, 28), (34, 22), (38, 17)], YELLOW)
    pic.outline(lambda c: c in (YELLOW, OLIVE), BLACK)
    pic.shade_edges(YELLOW, OLIVE)
    pic.bevel(15, 9, 31, 28, NAVY, light=BLUE, dark=BLACK)  # the disk, half way in
    pic.rect(19, 10, 27, 14, SILVER)
    pic.rect(24, 11, 25, 13, NAVY)
    pic.rect(18, 17, 28, 26, WHITE)
    pic.rect(19, 19, 27, 19, GREY)
    pic.rect(19, 21, 25, 21, GREY)
    pic.bevel(8, 28, 40, 44, YELLOW, light=WHITE, dark=OLIVE)  # the box's front
    pic.rect(20, 29, 28, 32, OLIVE)  # the tape
    pic.polygon([(37, 3), (41, 3), (41, 8), (44, 8), (39, 14), (34, 8), (37, 8)], LIME)
    pic.outline(lambda c: c == LIME, BLACK)
    return pic


def draw_exit():
    """Shut Down: an open door with the light of outside, and an arrow going out."""
    pic = tile()
    pic.rect(10, 5, 33, 42, BLACK)  # the frame
    pic.rect(12, 7, 31, 42, YELLOW)  # the doorway's light
    pic.rect(12, 7, 31, 8, WHITE)
    pic.rect(4, 42, 43, 42, BLACK)  # the floor
    pic.polygon([(12, 7), (22, 11), (22, 46), (12, 42)], MAROON)  # the door, swung open
    pic.polygon([(13, 9), (21, 12), (21, 44), (13, 41)], RED)
    pic.line(12, 7, 22, 11, BLACK)
    pic.line(22, 11, 22, 46, BLACK)
    pic.line(12, 42, 22, 46, BLACK)
    pic.rect(19, 27, 20, 29, YELLOW)  # the knob
    pic.polygon([(25, 21), (35, 21), (35, 16), (44, 25), (35, 34), (35, 29), (25, 29)],
                GREEN)
    pic.polygon([(26, 22), (36, 22), (36, 19), (42, 25), (36, 25), (26, 25)], LIME)
    pic.outline(lambda c: c in (GREEN, LIME), BLACK)
    return pic


def draw_reboot():
    """Restart: an arrow that comes round to where it started."""
    pic = tile()
    cx, cy, inner, outer = 24.0, 25.0, 10.5, 17.5
    start, end = 305, 250  # the ring runs clockwise from start round to end
    for y in range(48):
        for x in range(48):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            dist = math.hypot(dx, dy)
            angle = math.degrees(math.atan2(dy, dx)) % 360
            if inner <= dist <= outer and not end <= angle <= start:
                lit = (dist > 15 and dx + dy < 0) or (dist < 13 and dx + dy > 0)
                pic.put(x, y, LIME if lit else GREEN)
    a = math.radians(end)
    radial, ahead = (math.cos(a), math.sin(a)), (-math.sin(a), math.cos(a))
    mid = (inner + outer) / 2
    head = [(cx + radial[0] * d + ahead[0] * k, cy + radial[1] * d + ahead[1] * k)
            for d, k in ((mid - 7.5, 0), (mid, 9), (mid + 7.5, 0))]
    pic.polygon(head, GREEN)
    pic.outline(lambda c: c in (GREEN, LIME), BLACK)
    return pic


# ---------------------------------------------------------------------------------------
# The set of files

# Where the shell draws the desktop icons and their labels, and the click rectangle of
# each that has one; every icon must lie inside its rectangle and above its label.
DESKTOP_ICONS = [
    ("system.BMP", (20, 40), "My Computer", (5, 95), None),
    ("myDOC2.BMP", (20, 120), "My Documents", (5, 180), None),
    ("PIM.BMP", (20, 220), "Text Viewer", (5, 280), (20, 220, 70, 270)),
    ("PAINT.BMP", (20, 320), "Paint Brush", (5, 380), (20, 320, 70, 370)),
    ("CALC.BMP", (130, 40), "Calculator", (110, 95), (130, 40, 170, 80)),
    ("dosprog.bmp", (130, 120), "Run Dos App", (110, 180), (130, 120, 180, 170)),
    ("www.bmp", (130, 320), "VYX Browser", (110, 380), None),
    ("slide.bmp", (130, 220), "Find the Dot", (110, 280), (130, 220, 180, 270)),
]

MENU_ENTRIES = [
    ("ctrl.bmp", (135, 165), "Setup", (190, 170)),
    ("ins.bmp", (135, 225), "Install Program", (190, 230)),
    ("exit.bmp", (135, 295), "Shut Down", (190, 300)),
    ("reboot.bmp", (135, 350), "Restart", (190, 355)),
]

# ---------------------------------------------------------------------------------------
# The ZEPA logo: the airship of the wallpaper, white with a "Z" on its hull, on a rounded
# tile shaded from the wallpaper's teal to its deep blue. Drawn with transparency and
# smoothed edges at each size the desktop program is installed with, and at 48 × 48 as the
# window's icon, which the window code holds as a table (frontend/sdl/icon.cpp).

ICON_SIZES = (32, 48, 256)
WINDOW_ICON_SIZE = 48
LOGO_DEEP = (0, 40, 88)
LOGO_HULL = (240, 244, 248)
LOGO_HULL_SHADE = (168, 184, 200)


def logo_hull_half_height(u):
    """The hull's half height at u (0 to 1 across the tile): a blunt nose, a long tail."""
    cx, ry = 0.56, 0.15
    if u >= cx:
        d = (u - cx) / 0.33
        return ry * (1 - d * d) ** 0.5 if d < 1 else 0
    d = (cx - u) / 0.44
    return ry * (1 - d ** 1.8) ** 0.6 if d < 1 else 0


def inside_triangle(u, v, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (v - p[1]) - (q[1] - p[1]) * (u - p[0])
    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


def logo_letter_z(u, v):
    """The "Z" on the hull: two bars and the diagonal between them."""
    x0, x1, y0, y1, bar = 0.47, 0.63, 0.355, 0.525, 0.035
    if not (x0 <= u <= x1 and y0 <= v <= y1):
        return False
    if v <= y0 + bar or v >= y1 - bar:
        return True
    # The diagonal from the top bar's right end to the bottom bar's left end.
    t = (v - y0) / (y1 - y0)
    centre = x1 - t * (x1 - x0)
    return abs(u - centre) <= bar * 1.2


def logo_sample(u, v):
    """The logo's colour at (u, v), both 0 to 1, as (r, g, b, a)."""
    margin, radius = 0.03, 0.2
    du = max(margin + radius - u, 0, u - (1 - margin - radius))
    dv = max(margin + radius - v, 0, v - (1 - margin - radius))
    if du * du + dv * dv > radius * radius:
        return (0, 0, 0, 0)
    cy = 0.44
    half = logo_hull_half_height(u)
    fins = (inside_triangle(u, v, (0.12, 0.26), (0.2, 0.26), (0.33, 0.38)) or
            inside_triangle(u, v, (0.12, 0.62), (0.2, 0.62), (0.33, 0.50)))
    gondola = ((u - 0.6) / 0.11) ** 2 + ((v - 0.64) / 0.04) ** 2 <= 1
    struts = 0.6 - 0.07 <= u <= 0.6 + 0.07 and cy + half - 0.01 <= v <= 0.62 and \
        (abs(u - 0.55) <= 0.012 or abs(u - 0.65) <= 0.012)
    if abs(v - cy) <= half:
        if logo_letter_z(u, v):
            return LOGO_DEEP + (255,)
        shade = max(0.0, (v - cy) / half) if half > 0 else 0
        return mix(LOGO_HULL, LOGO_HULL_SHADE, shade * shade) + (255,)
    if fins or gondola or struts:
        return LOGO_HULL_SHADE + (255,)
    t = smoothstep((u + v) / 2)
    return mix(FIELD, LOGO_DEEP, t) + (255,)


def draw_logo(size, samples=4):
    """The logo at size × size: each pixel the mean of samples × samples points, colours
    weighted by their cover, so the edges are smooth over any background."""
    pixels = []
    for y in range(size):
        for x in range(size):
            total = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    r, g, b, a = logo_sample((x + (sx + 0.5) / samples) / size,
                                             (y + (sy + 0.5) / samples) / size)
                    total[0] += r * a
                    total[1] += g * a
                    total[2] += b * a
                    total[3] += a
            alpha = total[3]
            if alpha == 0:
                pixels.append((0, 0, 0, 0))
            else:
                pixels.append(tuple(round(c / alpha) for c in total[:3]) +
                              (round(alpha / (samples * samples)),))
    return pixels


def rgba_png_bytes(size, pixels):
    raw = bytearray()
    for y in range(size):
        raw += b"\0"
        for p in pixels[y * size:(y + 1) * size]:
            raw += bytes(p)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def icon_source(size, pixels):
    """frontend/sdl/icon.cpp: the window's icon as 32-bit ARGB values."""
    lines = [
        "// The window's icon: the ZEPA logo at %d x %d, each pixel 0xAARRGGBB. Written by" % (size, size),
        "// tools/artwork/artwork.py, which draws it; change the drawing there, not this table.",
        '#include "frontend/sdl/icon.h"',
        "",
        "#include <iterator>",
        "",
        "namespace frontend {",
        "",
        "namespace {",
        "",
        "constexpr uint32_t kPixels[] = {",
    ]
    values = ["0x%02X%02X%02X%02X" % (a, r, g, b) for r, g, b, a in pixels]
    for i in range(0, len(values), 8):
        lines.append("    " + ", ".join(values[i:i + 8]) + ",")
    lines += [
        "};",
        "static_assert(std::size(kPixels) == %d * %d);" % (size, size),
        "",
        "}  // namespace",
        "",
        "IconImage WindowIcon() { return {%d, %d, kPixels}; }" % (size, size),
        "",
        "}  // namespace frontend",
        "",
    ]
    return "\n".join(lines).encode()


def build_icons():
    """{file name: bytes} of the installed icons, and the window icon's source."""
    logos = {size: draw_logo(size) for size in ICON_SIZES}
    icons = {"zepa-%d.png" % size: rgba_png_bytes(size, px) for size, px in logos.items()}
    for size, px in logos.items():
        check(px[0][3] == 0 and px[(size // 2) * size + size // 2][3] == 255,
              "the %d-pixel logo has no transparent corner or no solid middle" % size)
    return icons, icon_source(WINDOW_ICON_SIZE, logos[WINDOW_ICON_SIZE])


# Every file: name, bits per pixel, size, drawing. The depths are spread so that each of
# the loader's ways of drawing shows on the desktop: the wallpaper and one icon use 8 bits
# with the shared 256-colour table, the globe and the tray button 24 bits for their
# shading, the close button 1 bit, and the rest the sixteen desktop colours in 4 bits.
PICTURES = [
    (WALLPAPER, 8, (640, 480), wallpaper),
    ("system.BMP", 8, (48, 48), draw_computer),
    ("myDOC2.BMP", 4, (48, 48), draw_documents),
    ("PIM.BMP", 4, (48, 48), draw_notepad),
    ("PAINT.BMP", 4, (48, 48), draw_paint),
    ("CALC.BMP", 4, (39, 39), draw_calculator),
    ("dosprog.bmp", 4, (48, 48), draw_dos_window),
    ("www.bmp", 24, (48, 48), draw_globe),
    ("slide.bmp", 4, (48, 48), draw_slide_game),
    ("happy.BMP", 24, (20, 18), draw_happy),
    ("xbut.bmp", 1, (16, 14), draw_close_button),
    ("ctrl.bmp", 4, (48, 48), draw_control_panel),
    ("ins.bmp", 4, (48, 48), draw_install),
    ("exit.bmp", 4, (48, 48), draw_exit),
    ("reboot.bmp", 4, (48, 48), draw_reboot),
]

WALLPAPER_LIMIT = 320 * 1024


def check_placement(sizes):
    for name, (x, y), _, (_, label_y), rect in DESKTOP_ICONS:
        w, h = sizes[name]
        check(y + h <= label_y, "%s reaches its label" % name)
        if rect:
            x1, y1, x2, y2 = rect
            check(x1 <= x and x + w <= x2 and y1 <= y and y + h <= y2,
                  "%s reaches beyond its click rectangle" % name)
    w, h = sizes["happy.BMP"]
    check(567 + w <= 587 and 461 + h <= 480, "the tray button reaches beyond its place")


def build():
    """All files as {name: bytes}, each checked against its intended size and depth."""
    tables = {4: SYSTEM_COLOURS, 8: wallpaper_table()}
    files, sizes = {}, {}
    for name, depth, size, draw in PICTURES:
        pic = draw()
        data = bmp_bytes(pic, depth, tables.get(depth))
        w, h, got_depth, px = read_bmp(data)
        check((w, h) == size and got_depth == depth,
              "%s came out %d × %d × %d" % (name, w, h, got_depth))
        check(px == pic.px, "%s does not decode to its picture" % name)
        files[name], sizes[name] = data, size
    check(len(files[WALLPAPER]) <= WALLPAPER_LIMIT, "the wallpaper file is too large")
    check_placement(sizes)
    files["bkrnd.ini"] = (WALLPAPER + "\n").encode()
    return files


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "assets", "desktop"))
    parser.add_argument("--preview", metavar="DIR")
    parser.add_argument("--icons", default=os.path.join(here, "..", "..", "dist", "icons"))
    parser.add_argument("--icon-source",
                        default=os.path.join(here, "..", "..", "frontend", "sdl", "icon.cpp"))
    args = parser.parse_args()
    files = build()
    icons, source = build_icons()
    os.makedirs(args.icons, exist_ok=True)
    for name, data in icons.items():
        with open(os.path.join(args.icons, name), "wb") as out:
            out.write(data)
    with open(args.icon_source, "wb") as out:
        out.write(source)
    os.makedirs(args.out, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(args.out, name), "wb") as out:
            out.write(data)
    for name, depth, (w, h), _ in PICTURES:
        print("%-13s %3d × %-3d %2d bits %7d bytes" % (name, w, h, depth, len(files[name])))
    if args.preview:
        write_previews(args.preview, files, WALLPAPER)


if __name__ == "__main__":
    sys.exit(main())
