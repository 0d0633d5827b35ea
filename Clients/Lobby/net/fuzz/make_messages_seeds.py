#!/usr/bin/env python3
"""Writes the seeds of messages_fuzz: one small, valid body per file, each prefixed with the
index of its code in the sorted list of codes and the direction bit (1 = to the client)."""
import os
import struct
import sys

# Every code of the catalogue, sorted as the fuzz target sorts them.
CODES = sorted({1, 2, 11, 12, 101, 102, 103, 104, 105, 106, 10002, 10004, 10006, 10007, 10008, 10010,
                10012, 10013, 11001} | set(range(11101, 11129)) - {11118} |
               {13007, 13008, 13018, 13021, 13022, 13024, 13025, 13026, 13029, 13030} |
               set(range(13031, 13044)) | {13123})

UP, DOWN = 0, 1


def text(s, long_prefix=False):
    b = s.encode("gbk")
    if long_prefix or len(b) >= 255:
        return bytes([255]) + struct.pack("<H", len(b)) + b
    return bytes([len(b)]) + b


def user(account, speed):
    return b"".join(user_fields(account, speed))


def batch(users):
    # Column by column: the n values of each field in turn.
    columns = zip(*(user_fields(account, speed) for account, speed in users))
    return bytes([len(users)]) + b"".join(b"".join(c) for c in columns)


def user_fields(account, speed):
    return [text(account), text("\u5f20\u4e09"), struct.pack("<I", 2), struct.pack("<B", 1),
            struct.pack("<q", 1000), struct.pack("<q", -3), text("\u9ad8\u624b")] + \
           [struct.pack("<I", v) for v in (1, 2, 3, 4, 5, 6)] + [text("r"), text("t"), text("s")] + \
           [struct.pack("<H", v) for v in (0, 1, 7, 2, speed)]


SEEDS = {
    "login-reply": (10004, DOWN, struct.pack("<h", 0) + bytes(range(16)) + text("player1") + struct.pack("<I", 7) +
                    text("\u5f20\u4e09") + struct.pack("<IBq", 2, 1, 5000) + struct.pack("<6I", 1, 2, 3, 4, 5, 6) +
                    struct.pack("<I", 7) + text("r") + text("t") + text("s") + struct.pack("<H", 3) + text("") +
                    struct.pack("<hh", 1, 2)),
    "login-request": (10012, UP, b"\0" + text("abc") + text("pw") + text("00AABBCCDDEE") +
                      struct.pack("<II", 0x00050102, 0x0100007F)),
    "file-list": (10006, DOWN, struct.pack("<H", 2) +
                  struct.pack("<IBIIh", 0x12345678, 0x11, 0, 900, 1) + text("mavogame.dat") +
                  struct.pack("<IBIIh", 0x9ABCDEF0, 0x03, 0, 40, 9) + text("ad+login.bmp")),
    "file-chunk": (10008, DOWN, text("ad+login.bmp") + struct.pack("<IIH", 2, 1, 5) + b"\x01\x02\x03\x04\x05"),
    "online-counts": (104, DOWN, struct.pack("<hH", 3, 3) + struct.pack("<6H", 1, 10, 2, 0, 7, 65535)),
    "online-end": (104, DOWN, struct.pack("<hH", -1, 0)),
    "user": (11109, DOWN, user("a1", 300)),
    "user-batch": (11121, DOWN, batch([("a1", 300), ("b2", 20), ("c3", 1)])),
    "room": (11104, DOWN, struct.pack("<BHHHB", 0, 1, 7, 0, 1) + text("\u65b0\u624b") + struct.pack("<BBHH", 2, 0, 50, 200) +
             text("http://example.invalid/") + struct.pack("<H", 12)),
    "chat": (11001, UP, struct.pack("<BB", 2, 0) + text("me") + text("") + text("hello :) /use 12")),
    "statement-empty": (13037, DOWN, b"\0" + text("bob") + b"\0" + struct.pack("<qq", 1, 2)),
    "statement": (13037, DOWN, b"\0" + text("bob") + b"\x01" + b"\x01" + text("amy") + struct.pack("<q", 10000) +
                  text("2008-08-08")),
    "tournament": (13041, DOWN, b"\0\x05" + text("cup") + text("week") + text("1") + text("7") + text("20:30") +
                   b"\x01" + struct.pack("<ii", 100, 0) + text("") + b"\x02" + struct.pack("<BBi", 1, 2, 3) * 2),
    "rankings": (13039, DOWN, b"\0\x02" + text("a") + struct.pack("<q", 99) + text("b") + struct.pack("<q", 9) +
                 struct.pack("<i", 0)),
    "item-bag": (13123, DOWN, b"\x01" + text("") + text("12,x,y,3,100,0;", long_prefix=True)),
    "seating": (11117, UP, struct.pack("<HHIfIqqqq", 0x17, 0, 4, 0.25, 300, -100, 0, 0, 5000000000)),
    "cipher": (12, DOWN, struct.pack("<IB", 0x00090042, 3) + struct.pack("<3I", 10, 11, 12)),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "seeds", "messages")
    os.makedirs(out, exist_ok=True)
    for name, (code, direction, body) in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes([CODES.index(code), direction]) + body)


if __name__ == "__main__":
    main()
