#!/usr/bin/python3
"""Writes the module's tool-bar icons, each drawn below as a 16 x 16 grid of palette letters,
as a PNG (8-bit RGBA, no interlace) and an SVG (one rectangle per run of a colour in a row)
of the same drawing. The build embeds the files; CTest runs `--check` so that the committed
files stay what this script writes.

    make_icons.py --out DIR     write the icons into DIR
    make_icons.py --check DIR   compare DIR with what would be written
"""
import os
import struct
import sys
import zlib

SIZE = 16

# Letter: RGBA. '.' is transparent.
PALETTE = {
    ".": (0, 0, 0, 0),
    "k": (0x30, 0x30, 0x30, 0xFF),  # axes, outlines, traces
    "g": (0x90, 0x90, 0x90, 0xFF),  # slider tracks
    "r": (0xD0, 0x30, 0x30, 0xFF),  # unit 1, the threshold
    "G": (0x30, 0xA0, 0x40, 0xFF),  # unit 2
    "b": (0x30, 0x60, 0xD0, 0xFF),  # unit 3, histogram bars
    "y": (0xF0, 0xC0, 0x30, 0xFF),  # slider knobs
}

ICONS = {
    # 118, Discriminator: the width-height scatter of three units.
    "icon_118_discriminator": [
        "................",
        ".k..............",
        ".k.......b..b...",
        ".k.....b..bb.b..",
        ".k.......bb.b...",
        ".k..........b...",
        ".k....G.........",
        ".k..G..GG.......",
        ".k...GG.G.......",
        ".k....G.........",
        ".k..r...........",
        ".k.r.rr.........",
        ".k..rr.r........",
        ".k...r..........",
        ".kkkkkkkkkkkkkk.",
        "................",
    ],
    # 119, the views drop-down: a histogram.
    "icon_119_views": [
        "................",
        "................",
        "........bb......",
        "........bb......",
        "........bb......",
        ".....bb.bb......",
        ".....bb.bb.bb...",
        ".....bb.bb.bb...",
        "..bb.bb.bb.bb...",
        "..bb.bb.bb.bb...",
        "..bb.bb.bb.bb.bb",
        "..bb.bb.bb.bb.bb",
        ".kkkkkkkkkkkkkkk",
        ".k..............",
        "................",
        "................",
    ],
    # 123, Analyze: a spike crossing the threshold.
    "icon_123_analyze": [
        "................",
        ".....k..........",
        ".....k..........",
        "....k.k.........",
        "....k.k.........",
        "rr.rk.kr.rr.rr.r",
        "...k...k........",
        "...k...k........",
        "kkk.....k....kkk",
        "........k...k...",
        ".........k.k....",
        ".........k.k....",
        "..........k.....",
        "................",
        "................",
        "................",
    ],
    # 124, Settings: three sliders.
    "icon_124_settings": [
        "................",
        "....kkkk........",
        "....kyyk........",
        ".gggkyykggggggg.",
        "....kkkk........",
        "................",
        ".........kkkk...",
        ".........kyyk...",
        ".ggggggggkyykgg.",
        ".........kkkk...",
        "................",
        "......kkkk......",
        "......kyyk......",
        ".gggggkyykggggg.",
        "......kkkk......",
        "................",
    ],
}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(rows):
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # RGBA, 8 bits a channel
    raw = b"".join(b"\x00" + b"".join(bytes(PALETTE[c]) for c in row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def svg(rows):
    lines = ['<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" '
             'viewBox="0 0 16 16" shape-rendering="crispEdges">']
    for y, row in enumerate(rows):
        x = 0
        while x < SIZE:
            letter = row[x]
            run = 1
            while x + run < SIZE and row[x + run] == letter:
                run += 1
            if letter != ".":
                r, g, b, _ = PALETTE[letter]
                lines.append(f'<rect x="{x}" y="{y}" width="{run}" height="1" '
                             f'fill="#{r:02X}{g:02X}{b:02X}"/>')
            x += run
    lines.append("</svg>")
    return ("\n".join(lines) + "\n").encode("ascii")


def files():
    out = {}
    for name, rows in ICONS.items():
        assert len(rows) == SIZE and all(len(row) == SIZE for row in rows), name
        out[name + ".png"] = png(rows)
        out[name + ".svg"] = svg(rows)
    return out


def main(argv):
    if len(argv) != 3 or argv[1] not in ("--out", "--check"):
        print(__doc__, file=sys.stderr)
        return 2
    directory = argv[2]
    expected = files()
    if argv[1] == "--out":
        os.makedirs(directory, exist_ok=True)
        for name, data in expected.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(data)
        return 0
    stale = []
    for name, data in expected.items():
        try:
            with open(os.path.join(directory, name), "rb") as f:
                if f.read() != data:
                    stale.append(name)
        except OSError:
            stale.append(name)
    for name in stale:
        print(f"{name}: not what make_icons.py writes", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
