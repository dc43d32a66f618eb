#!/usr/bin/python3
"""The page's home-screen icons, drawn at build time with nothing but Python's own modules: a card of the
game (white, rounded, a red diamond pip) on the table's felt. Writes icon-192.png, icon-512.png and
icon-maskable-512.png into the folder given. The maskable one keeps the card inside the middle 80% that
every launcher's mask leaves whole.

With --hicolor FOLDER NAME SIZE..., it draws the same card as the desktop's menu icon instead, once per size,
as FOLDER/SIZExSIZE/apps/NAME.png: the layout of an icon theme, which an install copies as it is."""

import os
import struct
import sys
import zlib

FELT = (13, 92, 51)
CARD = (250, 248, 240)
EDGE = (25, 25, 31)
DIAMOND = (205, 25, 45)


def colour_at(x, y, card_height):
    """The colour at (x, y), in units where the icon runs from -1 to 1 across, y down."""
    half_h = card_height / 2
    half_w = half_h * 0.7
    radius = half_h * 0.14
    # Distance outside the card's rounded rectangle (negative inside).
    qx, qy = abs(x) - (half_w - radius), abs(y) - (half_h - radius)
    outside = (max(qx, 0) ** 2 + max(qy, 0) ** 2) ** 0.5 + min(max(qx, qy), 0) - radius
    if outside > 0:
        return FELT
    if outside > -half_h * 0.025:
        return EDGE
    if abs(x) / (half_w * 0.62) + abs(y) / (half_h * 0.55) <= 1:
        return DIAMOND
    return CARD


def pixels(size, card_height):
    """Rows of RGB bytes, each pixel the mean of 2 x 2 samples (smooth edges)."""
    rows = []
    offsets = (0.25, 0.75)
    for row in range(size):
        line = bytearray()
        for column in range(size):
            total = [0, 0, 0]
            for oy in offsets:
                for ox in offsets:
                    sample = colour_at((column + ox) / size * 2 - 1, (row + oy) / size * 2 - 1, card_height)
                    for k in range(3):
                        total[k] += sample[k]
            line.extend(round(t / 4) for t in total)
        rows.append(bytes(line))
    return rows


def png(rows, size):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_png(path, size, card_height):
    with open(path + ".part", "wb") as out:
        out.write(png(pixels(size, card_height), size))
    os.replace(path + ".part", path)


def main():
    if sys.argv[1] == "--hicolor":
        folder, name, sizes = sys.argv[2], sys.argv[3], [int(size) for size in sys.argv[4:]]
        for size in sizes:
            apps = os.path.join(folder, f"{size}x{size}", "apps")
            os.makedirs(apps, exist_ok=True)
            write_png(os.path.join(apps, name + ".png"), size, 1.7)
        return 0
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, size, card_height in (("icon-192.png", 192, 1.7), ("icon-512.png", 512, 1.7),
                                    ("icon-maskable-512.png", 512, 1.1)):
        write_png(os.path.join(folder, name), size, card_height)
    return 0


if __name__ == "__main__":
    sys.exit(main())
