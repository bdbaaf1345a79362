#!/usr/bin/env python3
"""Writes machine/rom_fonts.cpp, the video BIOS's 8 x 8, 8 x 14 and 8 x 16 character tables.

Each code of code page 437 is looked up by its Unicode code point in the console fonts named in
SOURCES (the first font that has it wins), unless we drew the glyph ourselves in drawn<H>.txt
beside this script, which then takes precedence. The output depends only on the inputs.
"""

import argparse
import gzip
import struct
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
DEFAULT_FONT_DIR = Path("/usr/share/consolefonts")
DEFAULT_OUTPUT = HERE.parent.parent / "machine" / "rom_fonts.cpp"

# Per height, the console-setup fonts in order of preference. The FullGreek VGA fonts cover
# the most of code page 437 with glyphs of their own; Uni2's fonts of heights 8 and 16 are
# drawn in the same hand and fill a few gaps (the 14-pixel one is not, so it is not used).
SOURCES = {
    8: ["FullGreek-VGA8.psf.gz", "Uni2-VGA8.psf.gz"],
    14: ["FullGreek-VGA14.psf.gz"],
    16: ["FullGreek-VGA16.psf.gz", "Uni2-VGA16.psf.gz"],
}
TABLE_NAMES = {8: "kRomFont8x8", 14: "kRomFont8x14", 16: "kRomFont8x16"}

# The pictures the display shows for the control codes 1-31.
CP437_LOW = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
# Codes that are meant to show nothing: the null, the space and the non-breaking space.
BLANK_CODES = (0, 32, 255)

PSF1_MAGIC = b"\x36\x04"
PSF1_MODE512, PSF1_MODEHASTAB = 0x01, 0x02
PSF1_SEPARATOR, PSF1_STARTSEQ = 0xFFFF, 0xFFFE
PSF2_MAGIC = b"\x72\xb5\x4a\x86"
PSF2_HAS_UNICODE_TABLE = 0x01
PSF2_SEPARATOR, PSF2_STARTSEQ = 0xFF, 0xFE


class FontError(Exception):
    pass


def cp437_char(code):
    """The Unicode character that code page 437 shows for a byte code; None for code 0."""
    if code == 0:
        return None
    if code < 32:
        return CP437_LOW[code - 1]
    if code == 127:
        return "⌂"
    return bytes([code]).decode("cp437")


def read_psf1(data, name):
    if len(data) < 4:
        raise FontError(f"{name}: header cut short")
    mode, height = data[2], data[3]
    count = 512 if mode & PSF1_MODE512 else 256
    end = 4 + count * height
    if height == 0 or len(data) < end:
        raise FontError(f"{name}: glyph data cut short")
    glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
    if not mode & PSF1_MODEHASTAB:
        raise FontError(f"{name}: no Unicode table")
    entries = [[] for _ in range(count)]
    glyph, in_sequence, pos = 0, False, end
    while glyph < count:
        if pos + 2 > len(data):
            raise FontError(f"{name}: Unicode table cut short")
        (value,) = struct.unpack_from("<H", data, pos)
        pos += 2
        if value == PSF1_SEPARATOR:
            glyph, in_sequence = glyph + 1, False
        elif value == PSF1_STARTSEQ:
            in_sequence = True
        elif not in_sequence:
            entries[glyph].append(chr(value))
    return height, glyphs, entries


def read_psf2(data, name):
    if len(data) < 32:
        raise FontError(f"{name}: header cut short")
    _, _, header_size, flags, count, glyph_size, height, width = struct.unpack_from("<8I", data, 0)
    if width != 8 or glyph_size != height or height == 0:
        raise FontError(f"{name}: not an 8-pixel-wide font")
    end = header_size + count * glyph_size
    if len(data) < end:
        raise FontError(f"{name}: glyph data cut short")
    glyphs = [data[header_size + i * height:header_size + (i + 1) * height] for i in range(count)]
    if not flags & PSF2_HAS_UNICODE_TABLE:
        raise FontError(f"{name}: no Unicode table")
    entries = [[] for _ in range(count)]
    for glyph in range(count):
        stop = data.find(bytes([PSF2_SEPARATOR]), end)
        if stop < 0:
            raise FontError(f"{name}: Unicode table cut short")
        chars = data[end:stop].split(bytes([PSF2_STARTSEQ]))[0]
        try:
            entries[glyph] = list(chars.decode("utf-8"))
        except UnicodeDecodeError as error:
            raise FontError(f"{name}: bad UTF-8 in the Unicode table") from error
        end = stop + 1
    return height, glyphs, entries


def read_font(path):
    """Returns the font's height and a map from each character to the rows of its glyph."""
    data = gzip.decompress(path.read_bytes()) if path.suffix == ".gz" else path.read_bytes()
    if data.startswith(PSF1_MAGIC):
        height, glyphs, entries = read_psf1(data, path.name)
    elif data.startswith(PSF2_MAGIC):
        height, glyphs, entries = read_psf2(data, path.name)
    else:
        raise FontError(f"{path.name}: not a PSF font")
    by_char = {}
    for glyph, chars in enumerate(entries):
        for char in chars:
            by_char.setdefault(char, glyphs[glyph])
    return height, by_char


def read_drawn(path, height):
    """Parses our own glyphs: a line 'X U+XXXX' naming the character, then its rows of '.' and '#'."""
    drawn = {}
    lines = [line.rstrip() for line in path.read_text(encoding="utf-8").splitlines()]
    lines = [(number + 1, line) for number, line in enumerate(lines) if not line.startswith(";")]
    pos = 0
    while pos < len(lines):
        number, line = lines[pos]
        pos += 1
        if not line:
            continue
        fields = line.split()
        if len(fields) != 2 or len(fields[0]) != 1 or fields[1] != f"U+{ord(fields[0]):04X}":
            raise FontError(f"{path.name}:{number}: expected a character and its U+ code point")
        char = fields[0]
        if char in drawn:
            raise FontError(f"{path.name}:{number}: {fields[1]} drawn twice")
        rows = lines[pos:pos + height]
        pos += height
        if len(rows) != height or any(len(row) != 8 or set(row) - {".", "#"} for _, row in rows):
            raise FontError(f"{path.name}:{number}: {fields[1]} needs {height} rows of 8 '.' or '#'")
        drawn[char] = bytes(int(row.replace(".", "0").replace("#", "1"), 2) for _, row in rows)
    return drawn


def build_table(height, font_dir):
    """Returns the 256 glyphs of one height and, per code, where each came from."""
    fonts = []
    for name in SOURCES[height]:
        font_height, by_char = read_font(font_dir / name)
        if font_height != height:
            raise FontError(f"{name}: height {font_height}, expected {height}")
        fonts.append((name, by_char))
    drawn_path = HERE / f"drawn{height}.txt"
    drawn = read_drawn(drawn_path, height)
    wanted = {cp437_char(code) for code in range(1, 256)}
    for char in drawn:
        if char not in wanted:
            raise FontError(f"{drawn_path.name}: U+{ord(char):04X} is not in code page 437")

    glyphs, origins = [], []
    for code in range(256):
        char = cp437_char(code)
        if char is None:
            glyphs.append(bytes(height))
            origins.append("blank")
        elif char in drawn:
            glyphs.append(drawn[char])
            origins.append(drawn_path.name)
        else:
            found = next(((name, by_char[char]) for name, by_char in fonts if char in by_char), None)
            if found is None:
                raise FontError(f"height {height}: no glyph for code {code} (U+{ord(char):04X})")
            origins.append(found[0])
            glyphs.append(found[1])
    check_table(height, glyphs)
    return glyphs, origins


def check_table(height, glyphs):
    """Every code shows ink except the blanks, and no two codes share a picture: a font that
    lends another character's glyph as a stand-in would show up as a repeat."""
    seen = {}
    for code, glyph in enumerate(glyphs):
        if code in BLANK_CODES:
            if any(glyph):
                raise FontError(f"height {height}: code {code} should be blank")
            continue
        if not any(glyph):
            raise FontError(f"height {height}: code {code} is blank")
        if glyph in seen:
            raise FontError(f"height {height}: codes {seen[glyph]} and {code} look the same")
        seen[glyph] = code


def format_table(height, glyphs):
    lines = [f"const uint8_t {TABLE_NAMES[height]}[256 * {height}] = {{"]
    for code, glyph in enumerate(glyphs):
        char = cp437_char(code)
        label = "blank" if char is None else f"U+{ord(char):04X}"
        row_bytes = " ".join(f"0x{row:02X}," for row in glyph)
        lines.append(f"    {row_bytes}  // 0x{code:02X} {label}")
    lines.append("};")
    return "\n".join(lines)


def render(tables):
    names = [name.removesuffix(".psf.gz") for height in sorted(SOURCES) for name in SOURCES[height]]
    parts = [
        "// The video BIOS's character tables in code page 437 order, one line per glyph.",
        "// Generated by tools/fontconv/fontconv.py, do not edit. Glyphs from the console-setup fonts",
        f"// {', '.join(names)};",
        "// those they lack or label wrongly are drawn in tools/fontconv/drawn*.txt.",
        "// The fonts' licence is in machine/rom_fonts.LICENSE.",
        "#include \"machine/rom_fonts.h\"",
        "",
        "namespace machine {",
        "",
    ]
    for height in sorted(tables):
        parts += [format_table(height, tables[height]), ""]
    parts.append("}  // namespace machine")
    return "\n".join(parts) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font-dir", type=Path, default=DEFAULT_FONT_DIR)
    parser.add_argument("--output", type=Path, default=DEFAULT_OUTPUT)
    parser.add_argument("--list", action="store_true", help="print where each glyph came from")
    args = parser.parse_args()
    tables = {}
    try:
        for height in SOURCES:
            tables[height], origins = build_table(height, args.font_dir)
            if args.list:
                for code, origin in enumerate(origins):
                    print(f"{height:2} 0x{code:02X} {origin}")
    except (FontError, OSError) as error:
        sys.exit(f"fontconv: {error}")
    args.output.write_text(render(tables), encoding="utf-8")


if __name__ == "__main__":
    main()
