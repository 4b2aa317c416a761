#!/usr/bin/env python3
"""Draws dropcmd.png, the resolution list's built-in drop-button picture (the launcher's "DROPCMD"
resource): a 17 x 19 flat button face in the list's frame blue with a dark down arrow. Standard library
only; writes beside this script."""
import os
import struct
import zlib

WIDTH, HEIGHT = 17, 19
FRAME = (0x7F, 0x9D, 0xB9)  # the list's frame colour $B99D7F
TOP, BOTTOM = (0xF4, 0xF7, 0xFC), (0xC9, 0xD6, 0xE8)
ARROW = (0x2E, 0x3F, 0x5C)


def pixel(x, y):
    if x in (0, WIDTH - 1) or y in (0, HEIGHT - 1):
        # Rounded corners: the corner pixels are left out.
        if (x in (0, WIDTH - 1)) and (y in (0, HEIGHT - 1)):
            return (0, 0, 0, 0)
        return FRAME + (255,)
    # The arrow: 7 pixels wide at its top, 4 rows, centred.
    row = y - (HEIGHT // 2 - 2)
    centre = WIDTH // 2
    if 0 <= row < 4 and abs(x - centre) <= 3 - row:
        return ARROW + (255,)
    t = (y - 1) / (HEIGHT - 3)
    return tuple(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM)) + (255,)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


rows = b"".join(b"\0" + bytes(c for x in range(WIDTH) for c in pixel(x, y)) for y in range(HEIGHT))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "dropcmd.png"), "wb") as out:
    out.write(png)
