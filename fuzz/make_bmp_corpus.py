#!/usr/bin/env python3
"""Writes the seed pictures of the BMP fuzz targets: every variant the map
picture decoder meets (depths, palettes, bit fields, run-length coding,
top-down rows, the old core header, cut files) and the header edge cases.
Run from the source tree: python3 fuzz/make_bmp_corpus.py"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def file_header(total, offset):
    return b"BM" + struct.pack("<IHHI", total, 0, 0, offset)


def info_header(width, height, bits, compression=0, image_size=0, colours=0, size=40, masks=None):
    h = struct.pack("<IiiHHIIiiII", size, width, height, 1, bits, compression, image_size, 2835, 2835, colours, 0)
    if size > 40:
        extra = struct.pack("<IIII", *(masks or (0, 0, 0, 0)))
        h += extra + b"\0" * (size - 40 - len(extra))
    return h


def bmp(width, height, bits, rows, compression=0, palette=b"", size=40, masks=None, trailing_masks=b"",
        gap=b"", colours=0):
    info = info_header(width, height, bits, compression, len(rows), colours, size, masks)
    offset = 14 + len(info) + len(trailing_masks) + len(palette) + len(gap)
    return file_header(offset + len(rows), offset) + info + trailing_masks + palette + gap + rows


def rows_of(width, height, bits, pixel):
    stride = (width * bits + 31) // 32 * 4
    out = b""
    for y in range(height):
        row = b""
        if bits >= 8:
            for x in range(width):
                row += pixel(x, y)
        else:
            per = 8 // bits
            for x0 in range(0, width, per):
                byte = 0
                for k in range(per):
                    value = pixel(x0 + k, y)[0] if x0 + k < width else 0
                    byte |= (value & ((1 << bits) - 1)) << (8 - bits * (k + 1))
                row += bytes([byte])
        out += row + b"\0" * (stride - len(row))
    return out


def palette(n, entry=4):
    return b"".join(bytes([(i * 37) & 255, (i * 91) & 255, (i * 13) & 255, 0][:entry]) for i in range(n))


def rgb(x, y):
    return bytes([(x * 40) & 255, (y * 60) & 255, (x ^ y) * 20 & 255])


def core_bmp(width, height, bits, rows, pal=b""):
    info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    offset = 14 + 12 + len(pal)
    return file_header(offset + len(rows), offset) + info + pal + rows


def seeds():
    s = {}
    s["24-bottom-up-3x2.bmp"] = bmp(3, 2, 24, rows_of(3, 2, 24, rgb))
    s["24-top-down-5x3.bmp"] = bmp(5, -3, 24, rows_of(5, 3, 24, rgb))
    s["24-v4-header.bmp"] = bmp(4, 2, 24, rows_of(4, 2, 24, rgb), size=108)
    s["24-v5-header.bmp"] = bmp(2, 2, 24, rows_of(2, 2, 24, rgb), size=124)
    s["24-gap-before-rows.bmp"] = bmp(2, 2, 24, rows_of(2, 2, 24, rgb), gap=b"\xAA" * 10)
    s["24-rows-cut.bmp"] = bmp(6, 4, 24, rows_of(6, 4, 24, rgb))[:-30]
    s["24-headers-cut.bmp"] = bmp(2, 2, 24, rows_of(2, 2, 24, rgb))[:40]
    s["24-1x1.bmp"] = bmp(1, 1, 24, rows_of(1, 1, 24, rgb))
    s["32-rgb.bmp"] = bmp(3, 2, 32, rows_of(3, 2, 32, lambda x, y: rgb(x, y) + b"\x80"))
    s["32-bitfields.bmp"] = bmp(3, 2, 32, rows_of(3, 2, 32, lambda x, y: rgb(x, y) + b"\0"), compression=3,
                                 trailing_masks=struct.pack("<III", 0xFF0000, 0xFF00, 0xFF))
    s["32-alpha-bitfields-v5.bmp"] = bmp(2, -2, 32, rows_of(2, 2, 32, lambda x, y: rgb(x, y) + b"\x7f"), compression=3,
                                        size=124, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000))
    s["16-rgb555.bmp"] = bmp(3, 2, 16, rows_of(3, 2, 16, lambda x, y: struct.pack("<H", (x * 9 + y * 1000) & 0x7FFF)))
    s["16-bitfields-565.bmp"] = bmp(3, 2, 16, rows_of(3, 2, 16, lambda x, y: struct.pack("<H", x * 2047 + y * 31)),
                                     compression=3, trailing_masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F))
    s["8-palette-256.bmp"] = bmp(5, 3, 8, rows_of(5, 3, 8, lambda x, y: bytes([x * 50 + y])), palette=palette(256))
    s["8-palette-4.bmp"] = bmp(5, 3, 8, rows_of(5, 3, 8, lambda x, y: bytes([(x + y) % 4])), palette=palette(4),
                                colours=4)
    s["4-palette-16.bmp"] = bmp(7, 3, 4, rows_of(7, 3, 4, lambda x, y: bytes([(x * 3 + y) % 16])), palette=palette(16))
    s["1-palette-2.bmp"] = bmp(13, 3, 1, rows_of(13, 3, 1, lambda x, y: bytes([(x + y) % 2])), palette=palette(2))
    # Run-length coding: runs, an absolute run, a delta, end of line, end of picture.
    rle8 = bytes([3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 2, 1, 0, 1, 5, 0, 0, 2, 6, 0, 1])
    s["8-rle8.bmp"] = bmp(6, 3, 8, rle8, compression=1, palette=palette(8), colours=8)
    rle4 = bytes([4, 0x12, 0, 3, 0x34, 0x50, 0, 0, 5, 0x67, 0, 2, 1, 0, 2, 0x89, 0, 1])
    s["4-rle4.bmp"] = bmp(6, 3, 4, rle4, compression=2, palette=palette(16), colours=16)
    s["8-rle8-cut.bmp"] = bmp(6, 3, 8, rle8, compression=1, palette=palette(8), colours=8)[:-6]
    s["8-rle8-top-down.bmp"] = bmp(6, -3, 8, rle8, compression=1, palette=palette(8), colours=8)
    # The old core header: 16-bit sizes, three-byte palette entries.
    s["core-24.bmp"] = core_bmp(3, 2, 24, rows_of(3, 2, 24, rgb))
    s["core-8.bmp"] = core_bmp(4, 2, 8, rows_of(4, 2, 8, lambda x, y: bytes([x + y])), palette(256, 3))
    return s


def header_seeds():
    s = {}
    s["height-int32-min.bmp"] = bmp(2, -2**31, 24, b"\0" * 16)
    s["width-zero.bmp"] = bmp(0, 2, 24, b"")
    s["beyond-pixel-bound.bmp"] = bmp(20000, 20000, 24, b"")
    s["header-16-bytes.bmp"] = file_header(40, 30) + struct.pack("<IHHHH", 16, 2, 2, 1, 24) + b"\0" * 4
    s["header-64-os2.bmp"] = bmp(2, 2, 24, rows_of(2, 2, 24, rgb), size=64)
    s["bm-only.bmp"] = b"BM"
    s["25-bytes.bmp"] = bmp(2, 2, 24, rows_of(2, 2, 24, rgb))[:25]
    s["33-bytes.bmp"] = bmp(2, 2, 24, rows_of(2, 2, 24, rgb))[:33]
    s["rle-too-long.bmp"] = bmp(2, 2, 8, b"\0" * 200, compression=1, palette=palette(2), colours=2)
    return s


def write(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    pictures = seeds()
    write(os.path.join(HERE, "corpus", "qt_bmp"), pictures)
    write(os.path.join(HERE, "corpus", "bmp_header"), {**pictures, **header_seeds()})
