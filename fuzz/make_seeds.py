#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz corpus: small valid and broken files, each built from a
recipe below. Run from anywhere; it replaces the seed files in corpus/ and leaves the inputs
the fuzzer added (names without the "seed-" prefix) alone."""

import pathlib
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"

# ----- BMP/ICO/CUR: one control byte, then the file.
DEPTHS = {8: 0, 15: 1, 16: 2, 24: 3, 32: 4}


def control(bits, icon=False, position=0):
    """Screen depth, .ico instead of .bmp, and one of the four positions of the target."""
    return bytes([DEPTHS[bits] | (8 if icon else 0) | position << 4])


def stride(width, bits):
    return (width * bits + 31) // 32 * 4


def info_header(width, height, bits, compression=0):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 0, 0, 0, 0)


def table(entries):
    return b"".join(struct.pack("<I", entry) for entry in entries)


def rows(width, height, bits, fill):
    """Stored rows, bottom-up, each padded; fill(row, byte) gives the byte values."""
    size = stride(width, bits)
    return b"".join(bytes(fill(row, i) & 255 for i in range(size)) for row in range(height))


def bitmap(width, height, bits, colours=(), compression=0, signature=b"BM", pixels=None):
    body = info_header(width, height, bits, compression) + table(colours)
    if pixels is None:
        pixels = rows(width, height, bits, lambda row, i: row * 37 + i * 11 + 1)
    offset = 14 + len(body)
    header = signature + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return header + body + pixels


def icon(images, kind=1, offsets=None):
    """An icon (kind 1) or cursor (kind 2) file: each image an info header, its table and
    its XOR and AND bitmaps; offsets replaces the directory's image offsets."""
    directory_end = 6 + 16 * len(images)
    blobs, places, place = [], [], directory_end
    for width, height, bits, colours in images:
        xor = rows(width, height, bits, lambda row, i: row * 5 + i * 3 + 2)
        mask = rows(width, height, 1, lambda row, i: 0)
        blob = info_header(width, height * 2, bits) + table(colours) + xor + mask
        blobs.append(blob)
        places.append(place)
        place += len(blob)
    offsets = offsets or places
    header = struct.pack("<HHH", 0, kind, len(images))
    for (width, height, bits, _), offset in zip(images, offsets):
        header += struct.pack("<BBBBHHII", width, height, 0, 0, 1, bits, 0, offset)
    return header + b"".join(blobs)


GREYS16 = [v * 0x111111 for v in range(16)]
COLOURS4 = [0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF]  # an 8-bit table cut short

one_bit = bitmap(20, 2, 1, colours=[0x0000FF, 0xFF0000])
twenty_four = bitmap(4, 3, 24)


def with_data_offset(data, offset):
    """The bitmap with its pixel data offset replaced."""
    return data[:10] + struct.pack("<I", offset) + data[14:]


BMP = {
    "one-bit-20-wide": control(16) + one_bit,
    "one-bit-33-wide-8bpp": control(8) + bitmap(33, 2, 1),
    "four-bit": control(15) + bitmap(3, 2, 4, GREYS16),
    "four-bit-8bpp-cut-top": control(8, position=1) + bitmap(3, 12, 4, GREYS16),
    "eight-bit-short-table": control(8) + bitmap(3, 2, 8, COLOURS4),
    "eight-bit-32bpp-past-bottom": control(32, position=2) + bitmap(5, 30, 8, COLOURS4),
    "twenty-four-bit": control(24) + twenty_four,
    "twenty-four-bit-8bpp": control(8) + twenty_four,
    "twenty-four-bit-far-corner": control(16, position=3) + twenty_four,
    "sixteen-bit": control(16) + bitmap(2, 2, 16),
    "rle8": control(16) + bitmap(2, 2, 8, COLOURS4, compression=1),
    "bad-signature": control(16) + bitmap(2, 2, 24, signature=b"MB"),
    "negative-height": control(16) + bitmap(2, -2, 24, pixels=b""),
    "wide-one-row": control(24) + bitmap(0x7FFF, 1, 24, pixels=b"\x80" * 16),
    "data-offset-past-end": control(16) + with_data_offset(twenty_four, 0x7FFFFFF0),
    "data-offset-wraps": control(16) + with_data_offset(twenty_four, 0xFFFFFFFF),
    "cut-in-pixels": control(16) + twenty_four[:-10],
    "cut-in-info-header": control(16) + twenty_four[:30],
    "empty": control(16),
    "icon-four-and-eight": control(16, icon=True)
    + icon([(4, 4, 4, GREYS16), (2, 2, 8, COLOURS4)]),
    "icon-one-bit-8bpp": control(8, icon=True) + icon([(16, 2, 1, [0, 0xFFFFFF])]),
    "icon-none-drawable": control(16, icon=True) + icon([(2, 2, 24, [])]),
    "cursor": control(32, icon=True) + icon([(4, 2, 4, GREYS16)], kind=2),
    "icon-bad-type": control(16, icon=True) + icon([(4, 2, 4, GREYS16)], kind=3),
    "icon-offset-minus-one": control(16, icon=True)
    + icon([(4, 2, 4, GREYS16)], offsets=[0xFFFFFFFF]),
    "icon-no-images": control(16, icon=True) + struct.pack("<HHH", 0, 1, 0),
}

# ----- GIF: one control byte (depth, bit 3 the repeat flag, position), then the file.


def gif_control(bits, repeat=False, position=0):
    return bytes([DEPTHS[bits] | (8 if repeat else 0) | position << 4])


def lzw(indices, k, clear_when_full=True):
    """GIF's LZW: a clear code first, codes least significant bit first, the code size
    following the decoder's table (one entry behind the encoder's), an end code last."""
    clear, end = 1 << k, (1 << k) + 1
    out, state = [], {"bits": 0, "count": 0, "size": k + 1, "next": clear + 2, "codes": 0}

    def put(code):
        state["bits"] |= code << state["count"]
        state["count"] += state["size"]
        while state["count"] >= 8:
            out.append(state["bits"] & 255)
            state["bits"] >>= 8
            state["count"] -= 8

    def emit(code):
        put(code)
        if state["codes"] > 0 and state["next"] < 4096:
            state["next"] += 1
            if state["next"] > (1 << state["size"]) - 1 and state["size"] < 12:
                state["size"] += 1
        state["codes"] += 1

    def reset():
        put(clear)
        state.update(size=k + 1, next=clear + 2, codes=0)
        return {(i,): i for i in range(clear)}, clear + 2

    table, free = reset()
    word = (indices[0],)
    for index in indices[1:]:
        if word + (index,) in table:
            word += (index,)
            continue
        emit(table[word])
        if free < 4096:
            table[word + (index,)] = free
            free += 1
        elif clear_when_full:
            table, free = reset()
        word = (index,)
    emit(table[word])
    put(end)
    if state["count"]:
        out.append(state["bits"] & 255)
    return bytes(out)


def sub_blocks(data, size=255):
    chunks = [data[i : i + size] for i in range(0, len(data), size)]
    return b"".join(bytes([len(chunk)]) + chunk for chunk in chunks) + b"\x00"


def colour_table(entries):
    return b"".join(bytes([c >> 16 & 255, c >> 8 & 255, c & 255]) for c in entries)


def gif_image(width, height, indices, k=8, left=0, top=0, interlaced=False, local=None,
              clear_when_full=True):
    packed = (0x40 if interlaced else 0) | (0x80 | (len(local).bit_length() - 2) if local else 0)
    descriptor = b"," + struct.pack("<HHHHB", left, top, width, height, packed)
    table_bytes = colour_table(local) if local else b""
    return descriptor + table_bytes + bytes([k]) + sub_blocks(lzw(indices, k, clear_when_full))


def graphic_control(delay=0, transparent=None):
    flag = 1 if transparent is not None else 0
    return b"\x21\xf9\x04" + struct.pack("<BHB", flag, delay, transparent or 0) + b"\x00"


def gif(width, height, blocks, global_table=None, background=0, trailer=True):
    packed = 0x80 | (len(global_table).bit_length() - 2) if global_table else 0
    screen = b"GIF89a" + struct.pack("<HHBBB", width, height, packed, background, 0)
    body = screen + (colour_table(global_table) if global_table else b"") + b"".join(blocks)
    return body + (b";" if trailer else b"")


RAMP = [i * 0x010101 for i in range(256)]
FOUR = [0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF]


def noise(count, seed=1):
    """Indices from a linear congruential generator: few strings repeat, codes reach 12 bits."""
    values = []
    for _ in range(count):
        seed = (seed * 1103515245 + 12345) % 2**31
        values.append(seed >> 16 & 255)
    return values


NOISE = noise(96 * 96)
small = gif(4, 3, [gif_image(4, 3, [0, 1, 2, 3] * 3, k=2)], FOUR)

GIF = {
    "four-colours": gif_control(16) + small,
    "four-colours-8bpp": gif_control(8) + small,
    "noise-12-bit-codes": gif_control(24) + gif(96, 96, [gif_image(96, 96, NOISE)], RAMP),
    "table-full-no-clear": gif_control(32)
    + gif(96, 96, [gif_image(96, 96, NOISE, clear_when_full=False)], RAMP),
    "interlaced": gif_control(15) + gif(5, 11, [gif_image(5, 11, list(range(55)), k=6,
                                                          interlaced=True)], RAMP),
    "local-table-transparent": gif_control(16, position=1)
    + gif(6, 4, [graphic_control(5, 2), gif_image(3, 2, [0, 1, 2, 3, 2, 1], k=2, left=2, top=1,
                                                  local=FOUR)], FOUR, background=1),
    "three-frames-repeat": gif_control(16, repeat=True)
    + gif(4, 4, [graphic_control(0), gif_image(4, 4, [1] * 16, k=2),
                 graphic_control(1, 0), gif_image(2, 2, [2] * 4, k=2, left=1, top=1),
                 b"\x21\xfe" + sub_blocks(b"comment"),
                 gif_image(1, 1, [3], k=2, left=3, top=3)], FOUR),
    "no-global-table": gif_control(16, position=2)
    + gif(3, 2, [gif_image(3, 2, [0, 1, 0, 1, 0, 1], k=2, local=FOUR)]),
    "unknown-block-bad-terminator": gif_control(16) + gif(2, 2, [b"\x5a\x02ab\x07"], FOUR),
    "unknown-block-then-label": gif_control(16)
    + gif(2, 2, [b"\x5a\x01a\x00\xfe\x01x\x00", gif_image(2, 2, [1, 2, 3, 0], k=2)], FOUR),
    "minimum-code-size-12": gif_control(16) + gif(2, 2, [b",\0\0\0\0\2\0\2\0\0\x0c\x02ab\0"], FOUR),
    "zero-sub-block-early": gif_control(16) + gif(2, 2, [b",\0\0\0\0\2\0\2\0\0\x02\x00"], FOUR),
    "cut-in-data": gif_control(16) + small[:-6],
    "no-trailer": gif_control(16, repeat=True) + small[:-1],
    "wide-at-corner": gif_control(16, position=3)
    + gif(0xFFFF, 2, [gif_image(0xFFFF, 1, [1] * 300, k=2, left=0xFF00)], FOUR),
    "header-only": gif_control(16) + small[:13],
    "empty": gif_control(16),
}

# ----- PCX: one control byte (depth, bit 3 a name without extension, position), then the file.


def pcx_rle(data):
    out, i = bytearray(), 0
    while i < len(data):
        run = 1
        while i + run < len(data) and run < 63 and data[i + run] == data[i]:
            run += 1
        if run > 1 or data[i] >= 0xC0:
            out += bytes([0xC0 + run, data[i]])
        else:
            out.append(data[i])
        i += run
    return bytes(out)


def pcx(width, height, planes, rows, palette=None, bits=8, manufacturer=10, bytes_per_line=None):
    """rows: for each row the planes' bytes, each bytes_per_line long."""
    line = bytes_per_line if bytes_per_line is not None else width + width % 2
    header = struct.pack("<BBBBhhhh", manufacturer, 5, 1, bits, 0, 0, width - 1, height - 1)
    header += bytes(53) + bytes([planes]) + struct.pack("<hh", line, 1) + bytes(60)
    data = b"".join(pcx_rle(plane) for row in rows for plane in row)
    tail = b"\x0c" + colour_table(palette) if palette is not None else b""
    return header + data + tail


def indexed_rows(width, height, value):
    line = width + width % 2
    return [[bytes(value(x, y) & 255 for x in range(line))] for y in range(height)]


def plane_rows(width, height):
    line = width + width % 2
    return [[bytes((x * 40 + y * (p + 1) * 30) & 255 for x in range(line)) for p in range(3)]
            for y in range(height)]


PALETTE = [(i * 0x030507) & 0xFFFFFF for i in range(255)] + [0xFFFFFF]
indexed = pcx(6, 4, 1, indexed_rows(6, 4, lambda x, y: x * 50 + y), PALETTE)
runs = pcx(70, 2, 1, indexed_rows(70, 2, lambda x, y: 7 if x < 65 else 0xC5), PALETTE)
planes = pcx(5, 3, 3, plane_rows(5, 3), PALETTE)

PCX = {
    "indexed": bytes([DEPTHS[16]]) + indexed,
    "indexed-8bpp": bytes([DEPTHS[8]]) + indexed,
    "indexed-runs-bare-name": bytes([DEPTHS[24] | 8]) + runs,
    "three-planes": bytes([DEPTHS[32]]) + planes,
    "three-planes-8bpp-corner": bytes([DEPTHS[8] | 3 << 4]) + planes,
    "three-planes-short": bytes([DEPTHS[16]]) + pcx(2, 2, 3, plane_rows(2, 2)),
    "run-past-line": bytes([DEPTHS[16]]) + pcx(2, 2, 3, [], PALETTE)[:128] + b"\xff\x10" * 20
    + bytes(769),
    "bad-manufacturer": bytes([DEPTHS[16]]) + pcx(2, 2, 1, [], PALETTE, manufacturer=5),
    "four-bits": bytes([DEPTHS[16]]) + pcx(2, 2, 1, [], PALETTE, bits=4),
    "zero-bytes-per-line": bytes([DEPTHS[15]]) + pcx(2, 2, 3, plane_rows(2, 2), PALETTE,
                                                     bytes_per_line=0),
    "two-planes": bytes([DEPTHS[16]]) + pcx(2, 2, 2, [], PALETTE),
    "cut-in-data": bytes([DEPTHS[16], ]) + indexed[:140],
    "empty": bytes([DEPTHS[16]]),
}

# ----- The input script.
SCRIPT = {
    "every-action": b"# a comment\n\nmove 10 20\ndown\ndown right\nup middle\nclick 45 345\n"
    b"type Hello, World!\nkey esc\nkey f12\nkey a\nwait 100\nshot out.png\ntext screen.txt\n",
    "crlf-and-blanks": b"  move -5 32767\r\n\t# indented comment\r\n   \r\nwait 0\r\n",
    "type-beyond-ascii": "type \u00e4\u00df\u2592\t\n".encode(),
    "unknown-action": b"wait 10\njump 3 4\n",
    "move-one-number": b"move 10\n",
    "coordinate-out-of-range": b"move 32768 0\n",
    "wait-negative": b"wait -1\n",
    "bad-button": b"down left right\n",
    "type-not-utf8": b"type \xff\xfe\n",
    "key-unknown": b"key f13\n",
    "shot-no-name": b"shot\n",
    "no-final-line-break": b"key enter",
}

# ----- Item input: one pattern byte (bit set: number item), then the file.
TEXT, NUMBER, MIXED = b"\x00", b"\xff", b"\x55"

ITEMS = {
    "wallpaper-line": TEXT + b"wallpaper.bmp\r\n",
    "quoted": TEXT + b'"a, b" skipped, next\n"unclosed',
    "line-breaks": TEXT + b"one\rtwo\nthree\r\nfour  \r\n\r\n",
    "numbers": NUMBER + b"1, 2.5, -3.5 0.5e1\n32767, -32768, 1.5\r\n",
    "number-overflow": NUMBER + b"32768\n",
    "not-numbers": NUMBER + b"abc, ,, -\n",
    "mixed": MIXED + b'12 x, "q" 7, -1\r\n',
    "blanks-only": TEXT + b"   \t ",
    "empty": TEXT,
    "control-bytes": MIXED + b"\x1a\x00,\x00\x1a\xff\n",
}

# ----- The card's mode list.
MODE_LIST = {
    "default-like": b"111:640x480x16:565,101:640x480x8,112:640x480x24,128:640x480x32",
    "every-depth": b"102:800x600x4,110:640x480x15,7FF:65535x1x8,100:1x65535x32:888",
    "single": b"111:640x480x16",
    "empty": b"",
    "number-too-low": b"FF:640x480x8",
    "twice": b"111:640x480x16,111:800x600x16",
    "bad-depth": b"111:640x480x12",
    "masks-too-wide": b"111:640x480x16:666",
    "masks-two-digits": b"111:640x480x16:56",
    "line-too-long": b"111:65535x480x32",
    "trailing-comma": b"111:640x480x16,",
    "trailing-text": b"111:640x480x16:565x",
}

# ----- The terminal: records of a length byte (bit 7: a key follows, character then scan
# code) and that much output. Real programs' output is recorded by record_terminal_seeds.py.
REGRESSIONS = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / "terminal"


def pieces(*parts):
    """Each part a piece of output, or a (piece, key) pair."""
    out = b""
    for part in parts:
        piece, key = part if isinstance(part, tuple) else (part, None)
        out += bytes([len(piece) | (0x80 if key is not None else 0)]) + piece
        if key is not None:
            out += struct.pack("<H", key)
    return out


TERMINAL = {
    "regression-" + path.stem: pieces(*(path.read_bytes()[i:i + 127]
                                        for i in range(0, len(path.read_bytes()), 127)))
    for path in sorted(REGRESSIONS.glob("*.bin"))
}
TERMINAL.update({
    "sgr-twenty": pieces(b"\x1b[" + b";".join(b"%d" % i for i in range(1, 21)) + b"mx"),
    "sgr-true-colour-colons": pieces(b"\x1b[0;1;3;4:3;5;7;9;38:2::255:128:0;48:2::0:0:128;"
                                     b"58:2::1:2:3;53mx\x1b[m"),
    "sgr-true-colour-semicolons": pieces(b"\x1b[1;38;2;255;0;0;48;5;17;4;38;2;0;255;0;7;9mx"),
    "modes-many": pieces(b"\x1b[?" + b";".join(b"%d" % m for m in
                                               (1, 6, 7, 25, 47, 1000, 1002, 1004, 1006, 1049,
                                                2004, 12, 5, 66, 69, 1047, 1048, 3)) + b"h"),
    "c1-in-utf8-insert": pieces(b"\x1b[4ha\xc2\x99\xc2\x99bcd\r\n"),
    "utf8-cut": pieces(b"\xe4\xb8", b"\xad\xf0\x9f", (b"\x98\x80", 0x1E61), b"\xc3(\xed\xa0\x80"),
    "strings": pieces(b"\x1b]0;title\x07\x1b]2;\xc3\xa9\x1b\\\x1bP$qm\x1b\\\x1b_apc\x1b\\x"),
    "huge-numbers": pieces(b"\x1b[99999999999999999999;4294967296H\x1b[2147483647@\x1b[4h"
                           b"\x1b[4294967295Cx"),
    "keys": pieces((b"\x1b[?1h", 0x4800), (b"", 0x3B00), (b"\x1b[6n", 0x1C0D), (b"", 0x011B)),
    "scroll-regions": pieces(b"\x1b[5;10r\x1b[?6h\x1b[20B\n\n\x1b[3L\x1b[2M\x1b[?69h"
                             b"\x1b[10;20s\x1b[5@\x1b[3P\x1b[?6l\x1b[r"),
    "charsets-shifts": pieces(b"\x1b(0xq\x1b)A\x0e#\x0f\x1b*0\x1bN`a\x1b+A\x1bo#\x1bn_"
                              b"\x1b7\x1b(B\x1b8q\x1bc\xc3\xa9\xcc\x81e\xcc\x81\xcc\x88"),
    "tabs-margins-repeat": pieces(b"\x1b[3g\x1b[1;5H\x1bH\r\t\x1b[2I\x1b[3Z\x1b#8\x1b[?69h"
                                  b"\x1b[3;40s\x1b[2'}\x1b[1'~x\x1b[70b\x1b[?7l" + b"y" * 90 +
                                  b"\x1b[?5h\x1b[?1048h\x1b[?6h\x1b[9;9H\x1b[s\x1b[?1048l"),
    "mouse-encodings": pieces((b"\x1b[?1003h\x1b[?1015h", 0x1E61), (b"\x1b[?1005h", 0x1F73),
                              (b"\x1b[?1002h\x1b[?1006h", 0x0809), (b"\x1b[?1049h", 0x2000)),
})


def write(folder, seeds):
    target = CORPUS / folder
    target.mkdir(parents=True, exist_ok=True)
    for old in target.glob("seed-*"):
        old.unlink()
    for name, data in seeds.items():
        (target / f"seed-{name}").write_bytes(data)


if __name__ == "__main__":
    write("bmp", BMP)
    write("gif", GIF)
    write("pcx", PCX)
    write("script", SCRIPT)
    write("items", ITEMS)
    write("mode_list", MODE_LIST)
    write("terminal", TERMINAL)
