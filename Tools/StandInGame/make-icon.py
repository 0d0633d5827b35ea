#!/usr/bin/env python3
"""Writes the stand-in game client's icon: a red playing-card back with a white border,
16 and 32 pixels, 32 bits per pixel. The lobby counts a game as installed only when its
program holds an icon.

    make-icon.py OUT.ico
"""
import struct
import sys


def pixel(size, x, y):
    """BGRA of one pixel; y counts from the top."""
    margin = max(1, size // 8)
    if x < margin or x >= size - margin:
        return (0, 0, 0, 0)  # the card is narrower than the square
    if y == 0 or y == size - 1 or x == margin or x == size - margin - 1:
        return (40, 40, 40, 255)  # outline
    if y <= margin or y >= size - margin - 1 or x <= 2 * margin - 1 or x >= size - 2 * margin:
        return (255, 255, 255, 255)  # white border
    # A diamond lattice on red.
    return (255, 255, 255, 255) if (x + y) % 4 == 0 or (x - y) % 4 == 0 else (40, 40, 200, 255)


def image(size):
    rows = [b"".join(bytes(pixel(size, x, y)) for x in range(size)) for y in range(size)]
    pixels = b"".join(reversed(rows))  # bottom-up
    mask = bytes(((size + 31) // 32) * 4 * size)  # the alpha channel decides
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def main(path):
    sizes = (32, 16)
    images = [image(s) for s in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1])
