#!/usr/bin/env python3
"""Writes the picture fixtures of the imaging tests (run in this folder).

Every image but the JPEG is written byte by byte here, so that each header field is
known; the JPEG (16 x 16, one colour) comes from Qt's writer and is kept as made.
The eight colours of the 4 x 2 picture, row by row, are COLOURS below.
"""
import struct
import zlib

COLOURS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0),
           (0, 255, 255), (255, 0, 255), (0, 0, 0), (255, 255, 255)]
W, H = 4, 2


def bmp():
    stride = (W * 3 + 3) & ~3
    rows = b""
    for y in reversed(range(H)):  # bottom-up
        row = b"".join(bytes((b, g, r)) for r, g, b in COLOURS[y * W:(y + 1) * W])
        rows += row + b"\0" * (stride - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return head + info + rows


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width=W, height=H, raw=None):
    if raw is None:
        raw = b"".join(b"\0" + b"".join(bytes(c) for c in COLOURS[y * W:(y + 1) * W]) for y in range(H))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zlib.compress(raw))
            + png_chunk(b"IEND", b""))


def gif_frame(indices, transparent=None):
    # Literal codes only, with a clear code before every four, so that the code size
    # stays at 4 bits (minimum code size 3: clear 8, end 9).
    codes = []
    for i, index in enumerate(indices):
        if i % 4 == 0:
            codes.append(8)
        codes.append(index)
    codes.append(9)
    bits, nbits, data = 0, 0, bytearray()
    for code in codes:
        bits |= code << nbits
        nbits += 4
        while nbits >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        data.append(bits & 0xFF)
    flags = 1 if transparent is not None else 0
    gce = b"\x21\xf9\x04" + bytes((flags,)) + struct.pack("<H", 10) + bytes((transparent or 0,)) + b"\0"
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, W, H, 0)
    return gce + image + b"\x03" + bytes((len(data),)) + bytes(data) + b"\0"


def gif():
    palette = b"".join(bytes(c) for c in COLOURS)
    screen = b"GIF89a" + struct.pack("<HHBBB", W, H, 0xF2, 0, 0) + palette  # 8 colours
    loop = b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    # The first frame: the eight colours with the last one transparent; the second all black.
    return screen + loop + gif_frame(range(8), transparent=7) + gif_frame([6] * 8) + b"\x3b"


def tiff():
    pixels = b"".join(bytes(c) for c in COLOURS)
    entries = [  # tag, type, count, value
        (256, 3, 1, W), (257, 3, 1, H), (258, 3, 3, None), (259, 3, 1, 1), (262, 3, 1, 2),
        (273, 4, 1, None), (277, 3, 1, 3), (278, 3, 1, H), (279, 4, 1, len(pixels)), (284, 3, 1, 1),
    ]
    ifd_at = 8
    ifd_size = 2 + 12 * len(entries) + 4
    bits_at = ifd_at + ifd_size
    strip_at = bits_at + 6
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 258:
            value = bits_at
        if tag == 273:
            value = strip_at
        field = struct.pack("<HHI", tag, kind, count)
        if kind == 3 and count == 1:
            field += struct.pack("<HH", value, 0)
        else:
            field += struct.pack("<I", value)
        ifd += field
    ifd += struct.pack("<I", 0)
    return b"II*\0" + struct.pack("<I", ifd_at) + ifd + struct.pack("<HHH", 8, 8, 8) + pixels


def main():
    files = {"colours.bmp": bmp(), "colours.png": png(), "frames.gif": gif(), "colours.tif": tiff()}
    for name, data in files.items():
        with open(name, "wb") as out:
            out.write(data)
    # Cut inside the pixel data, past a whole header.
    cuts = {"cut.png": files["colours.png"][:45], "cut.gif": files["frames.gif"][:78],
            "cut.tif": files["colours.tif"][:-10], "cut.bmp": files["colours.bmp"][:60]}
    with open("blue.jpg", "rb") as jpeg:
        cuts["cut.jpg"] = jpeg.read()[:150]
    for name, data in cuts.items():
        with open(name, "wb") as out:
            out.write(data)
    # A header claiming 100,000 x 100,000 pixels with one row of data.
    with open("huge.png", "wb") as out:
        out.write(png(100000, 100000, b"\0" * 10))


if __name__ == "__main__":
    main()
