#!/usr/bin/env python3
"""Draws the demo advertisement pictures (catalogue/ad/*.bmp): 8-bit BMPs with a
gradient, a few discs and a word in a 5x7 pixel font. Deterministic; run it again after
changing it and commit the pictures. Usage: make-pictures.py [OUT_DIR]"""
import os
import struct
import sys

FONT = {  # 5x7, one string per row, '#' set
    'A': [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    'D': ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    'E': ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    'G': [" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"],
    'H': ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    'I': ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"],
    'M': ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    'N': ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    'O': [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'P': ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    'Q': [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    'R': ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    'S': [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    'T': ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    'V': ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    'W': ["#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"],
    'X': ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    ' ': ["     "] * 7,
}

WHITE, SHADOW, GOLD = 250, 251, 252


def palette(top, bottom):
    """Indices 0..199: a gradient from top to bottom colour; then white, shadow, gold."""
    entries = []
    for i in range(200):
        t = i / 199
        entries.append(tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)))
    entries += [(0, 0, 0)] * 50
    entries += [(255, 255, 255), (30, 30, 60), (255, 200, 40)]
    entries += [(0, 0, 0)] * (256 - len(entries))
    return entries


def picture(width, height, top, bottom, word, scale, discs):
    pixels = [[min(199, (x * 120 // width) + (y * 79 // height)) for x in range(width)] for y in range(height)]
    for cx, cy, r in discs:
        for y in range(max(0, cy - r), min(height, cy + r + 1)):
            for x in range(max(0, cx - r), min(width, cx + r + 1)):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d <= r * r:
                    pixels[y][x] = GOLD if d >= (r - 2) ** 2 else WHITE
    text_w = len(word) * 6 * scale - scale
    x0, y0 = (width - text_w) // 2, (height - 7 * scale) // 2
    for shade, dx in ((SHADOW, 2), (WHITE, 0)):
        for i, ch in enumerate(word):
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit != '#':
                        continue
                    for yy in range(scale):
                        for xx in range(scale):
                            x = x0 + dx + (i * 6 + col) * scale + xx
                            y = y0 + dx + row * scale + yy
                            if 0 <= x < width and 0 <= y < height:
                                pixels[y][x] = shade
    return pixels, palette(top, bottom)


def write_bmp(path, pixels, colours):
    height, width = len(pixels), len(pixels[0])
    stride = (width + 3) & ~3
    image = bytearray()
    for row in reversed(pixels):  # bottom-up
        image += bytes(row) + bytes(stride - width)
    offset = 14 + 40 + 256 * 4
    header = struct.pack('<2sIHHI', b'BM', offset + len(image), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(image), 2835, 2835, 256, 0)
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in colours)
    with open(path, 'wb') as f:
        f.write(header + info + table + image)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'catalogue', 'ad')
    os.makedirs(out, exist_ok=True)
    shots = [
        ('login1.bmp', 360, 90, (20, 60, 140), (90, 170, 230), 'QORVIX', 5, [(36, 45, 22), (324, 45, 22)]),
        ('login2.bmp', 360, 90, (120, 20, 30), (240, 120, 60), 'NEW GAMES', 4, [(30, 20, 12), (330, 70, 14)]),
        ('toolbar.bmp', 240, 60, (20, 100, 60), (120, 210, 120), 'SHOP', 5, [(30, 30, 18), (210, 30, 18)]),
    ]
    for name, w, h, top, bottom, word, scale, discs in shots:
        pixels, colours = picture(w, h, top, bottom, word, scale, discs)
        write_bmp(os.path.join(out, name), pixels, colours)


if __name__ == '__main__':
    main()
