#!/usr/bin/env python3
# Draws the shell's file icons (16 x 16 and 32 x 32, 24-bit bitmaps) into this
# folder: a sheet with a folded corner and a band in the colour of its kind, and a
# folder. Run it again after changing a design; the bitmaps are kept in the tree.
import os
import struct

KINDS = {
    # name: (band colour, mark colour)
    "text": ((0x70, 0x70, 0x70), (0x30, 0x30, 0x30)),
    "document": ((0x2B, 0x57, 0x9A), (0x2B, 0x57, 0x9A)),
    "spreadsheet": ((0x21, 0x73, 0x46), (0x21, 0x73, 0x46)),
    "image": ((0xE0, 0x8A, 0x1E), (0x3A, 0x8F, 0xD0)),
    "audio": ((0x8E, 0x44, 0xAD), (0x8E, 0x44, 0xAD)),
    "video": ((0xC0, 0x39, 0x2B), (0x20, 0x20, 0x20)),
    "archive": ((0x8D, 0x6E, 0x3F), (0x8D, 0x6E, 0x3F)),
    "pdf": ((0xD0, 0x10, 0x10), (0xD0, 0x10, 0x10)),
    "xml": ((0x00, 0x80, 0x80), (0x00, 0x80, 0x80)),
    "executable": ((0x40, 0x40, 0x40), (0x40, 0xA0, 0x40)),
    "unknown": ((0xA0, 0xA0, 0xA0), (0xA0, 0xA0, 0xA0)),
}
WHITE = (0xFF, 0xFF, 0xFF)
OUTLINE = (0x50, 0x50, 0x50)
BACK = (0xFF, 0xFF, 0xFF)


def sheet(n, band, mark):
    px = [[BACK] * n for _ in range(n)]
    s = n / 32
    left, right, top, bottom = round(6 * s), n - round(6 * s) - 1, round(2 * s), n - round(2 * s) - 1
    fold = round(7 * s)
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if x > right - fold + (y - top):
                continue  # the folded corner is cut off
            edge = x in (left, right) or y in (top, bottom) or x == right - fold + (y - top)
            px[y][x] = OUTLINE if edge else WHITE
    for y in range(bottom - round(8 * s), bottom - round(3 * s)):
        for x in range(left + 1, right):
            px[y][x] = band
    for i, y in enumerate(range(top + round(8 * s), bottom - round(11 * s), max(1, round(3 * s)))):
        for x in range(left + round(3 * s), right - round(3 * s) - (i % 2) * round(4 * s)):
            px[y][x] = mark
    return px


def folder(n):
    px = [[BACK] * n for _ in range(n)]
    s = n / 32
    tab = (0xE0, 0xB0, 0x40)
    body = (0xF5, 0xC8, 0x5A)
    for y in range(round(7 * s), round(11 * s)):
        for x in range(round(2 * s), round(14 * s)):
            px[y][x] = tab
    for y in range(round(10 * s), n - round(5 * s)):
        for x in range(round(2 * s), n - round(2 * s)):
            edge = y in (round(10 * s), n - round(5 * s) - 1) or x in (round(2 * s), n - round(2 * s) - 1)
            px[y][x] = (0xB0, 0x80, 0x20) if edge else body
    return px


def write_bmp(path, px):
    n = len(px)
    row = (n * 3 + 3) & ~3
    pixels = b""
    for y in reversed(range(n)):  # bottom-up
        line = b"".join(bytes((b, g, r)) for (r, g, b) in px[y])
        pixels += line + b"\0" * (row - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, n, n, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(pixels), 0, 0, 14 + len(header))
    with open(path, "wb") as out:
        out.write(file_header + header + pixels)


here = os.path.dirname(os.path.abspath(__file__))
for n in (16, 32):
    write_bmp(os.path.join(here, f"folder{n}.bmp"), folder(n))
    for name, (band, mark) in KINDS.items():
        write_bmp(os.path.join(here, f"{name}{n}.bmp"), sheet(n, band, mark))
