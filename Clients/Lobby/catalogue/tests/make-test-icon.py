#!/usr/bin/env python3
"""Writes a small icon file for the stand-in game programs: a 32 x 32 and a 16 x 16
image, 32 bits per pixel, a green disc on a transparent square."""
import struct
import sys


def image(size):
    pixels = bytearray()
    centre = (size - 1) / 2
    for y in range(size - 1, -1, -1):  # bottom-up rows
        for x in range(size):
            inside = (x - centre) ** 2 + (y - centre) ** 2 <= (size / 2 - 1) ** 2
            pixels += bytes((40, 160, 60, 255)) if inside else bytes((0, 0, 0, 0))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # all drawn: the alpha channel decides
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + bytes(pixels) + mask


def main(path):
    images = [image(32), image(16)]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in zip((32, 16), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1])
