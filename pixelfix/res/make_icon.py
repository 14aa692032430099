#!/usr/bin/env python3
"""Draws Glimmora's program icon: a small monitor whose screen is a grid of the eight pure
colours. Writes glimmora.ico (16 x 16 and 32 x 32, 32-bit with alpha). Deterministic:
running it again gives the same bytes."""
import os
import struct

PURE = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0),
        (255, 0, 255), (0, 255, 255), (255, 255, 255), (0, 0, 0)]
BEZEL = (52, 52, 58)
STAND = (110, 110, 118)


def draw(size):
    """Rows top-down of (r, g, b, a)."""
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    s = size / 32.0
    x0, y0, x1, y1 = round(1 * s), round(3 * s), round(31 * s), round(24 * s)
    for y in range(y0, y1):
        for x in range(x0, x1):
            px[y][x] = BEZEL + (255,)
    # Screen: a 6 x 4 grid of pure colours, shifted per row so no colour stacks up.
    sx0, sy0, sx1, sy1 = x0 + max(1, round(2 * s)), y0 + max(1, round(2 * s)), x1 - max(1, round(2 * s)), y1 - max(1, round(2 * s))
    cols, rows = 6, 4
    for y in range(sy0, sy1):
        r = (y - sy0) * rows // (sy1 - sy0)
        for x in range(sx0, sx1):
            c = (x - sx0) * cols // (sx1 - sx0)
            px[y][x] = PURE[(c + 3 * r) % len(PURE)] + (255,)
    # Stand.
    nx0, nx1 = round(13 * s), round(19 * s)
    for y in range(y1, round(27 * s)):
        for x in range(nx0, nx1):
            px[y][x] = STAND + (255,)
    for y in range(round(27 * s), round(29 * s)):
        for x in range(round(8 * s), round(24 * s)):
            px[y][x] = STAND + (255,)
    return px


def dib(px):
    size = len(px)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(px) for (r, g, b, a) in row)
    stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(px):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + colour + mask


def main():
    images = [dib(draw(s)) for s in (16, 32)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip((16, 32), images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "glimmora.ico")
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
