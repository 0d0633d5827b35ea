#!/usr/bin/env python3
"""Draws Freshen's icon and writes it as a Windows .ico (16, 32 and 48 pixels, 32-bit).

    make-icon.py OUT.ico

A rounded blue square with a white arrow down into a tray: "download the update".
Drawn here from shapes, so the program carries no picture made elsewhere.
"""
import struct
import sys

SAMPLES = 4  # per pixel and axis, for smooth edges


def inside_rounded(x, y, inset, radius):
    lo, hi = inset, 1 - inset
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


def inside_mark(x, y):
    if 0.43 <= x <= 0.57 and 0.14 <= y <= 0.50:
        return True  # the arrow's shaft
    if inside_triangle(x, y, (0.25, 0.44), (0.75, 0.44), (0.5, 0.70)):
        return True  # its head
    if 0.20 <= x <= 0.80 and 0.76 <= y <= 0.86:
        return True  # the tray's floor
    if (0.20 <= x <= 0.30 or 0.70 <= x <= 0.80) and 0.60 <= y <= 0.86:
        return True  # its sides
    return False


def pixel(px, py, size):
    back = mark = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (px + (sx + 0.5) / SAMPLES) / size
            y = (py + (sy + 0.5) / SAMPLES) / size
            if inside_rounded(x, y, 0.03, 0.2):
                back += 1
                if inside_mark(x, y):
                    mark += 1
    n = SAMPLES * SAMPLES
    if back == 0:
        return (0, 0, 0, 0)
    t = py / max(1, size - 1)
    top, bottom = (0x36, 0xA3, 0xEB), (0x16, 0x58, 0xA6)
    base = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
    w = mark / back
    rgb = [round(base[i] * (1 - w) + 255 * w) for i in range(3)]
    return (rgb[0], rgb[1], rgb[2], round(255 * back / n))


def image(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    mask_rows = []
    for py in reversed(range(size)):  # bottom-up
        row = bytearray()
        bits = 0
        mask = bytearray()
        for px in range(size):
            r, g, b, a = pixel(px, py, size)
            row += bytes((b, g, r, a))
            bits = (bits << 1) | (1 if a == 0 else 0)
            if px % 8 == 7:
                mask.append(bits)
                bits = 0
        if size % 8:
            mask.append(bits << (8 - size % 8))
        while len(mask) % 4:
            mask.append(0)
        rows.append(bytes(row))
        mask_rows.append(bytes(mask))
    return header + b"".join(rows) + b"".join(mask_rows)


def main():
    sizes = (16, 32, 48)
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
