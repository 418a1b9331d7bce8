#!/usr/bin/env python3
"""Draws Zelvora's icon and writes every size the package carries into icons/.

The artwork is geometry, not a bitmap: a dark rounded tile, a gold hexagonal shell outline and
a blue "Z". Each pixel is supersampled, and the PNG writer stores no time stamp, so running the
script again gives byte-identical files. Run: python3 tools/make_icons.py
"""
import math
import struct
import zlib
from pathlib import Path

ICONS = Path(__file__).resolve().parent.parent / "icons"
TILE = (0x11, 0x18, 0x27)
GOLD = (0xD4, 0xAF, 0x37)
BLUE = (0x38, 0xBD, 0xF8)
SAMPLES = 4  # per axis


def rounded_square_distance(x, y):
    """Signed distance to the tile, in units of the icon's width (inside is negative)."""
    half, radius = 0.46, 0.2
    qx, qy = abs(x - 0.5) - half + radius, abs(y - 0.5) - half + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def segment_distance(x, y, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


HEXAGON = [(0.5 + 0.33 * math.cos(math.radians(90 + 60 * k)),
            0.5 + 0.33 * math.sin(math.radians(90 + 60 * k))) for k in range(7)]
Z_STROKES = [((0.38, 0.38), (0.62, 0.38)), ((0.62, 0.38), (0.38, 0.62)),
             ((0.38, 0.62), (0.62, 0.62))]


def colour_at(x, y):
    """The colour of one sample point, or None outside the tile."""
    if rounded_square_distance(x, y) > 0:
        return None
    if min(segment_distance(x, y, a, b) for a, b in Z_STROKES) < 0.045:
        return BLUE
    if min(segment_distance(x, y, HEXAGON[k], HEXAGON[k + 1]) for k in range(6)) < 0.035:
        return GOLD
    return TILE


def render(size):
    rows = []
    step = 1.0 / (size * SAMPLES)
    for py in range(size):
        row = bytearray()
        for px in range(size):
            red = green = blue = covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = colour_at((px * SAMPLES + sx + 0.5) * step,
                                       (py * SAMPLES + sy + 0.5) * step)
                    if colour:
                        covered += 1
                        red, green, blue = red + colour[0], green + colour[1], blue + colour[2]
            if covered:
                row += bytes((red // covered, green // covered, blue // covered,
                              covered * 255 // (SAMPLES * SAMPLES)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    height, width = len(rows), len(rows[0]) // 4
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icns(entries):
    """Apple icon file with PNG payloads; entries are (type code, png bytes)."""
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def ico(images):
    """Windows icon file with PNG payloads; images are (size, png bytes)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    directory, payload = b"", b""
    for size, data in images:
        side = 0 if size >= 256 else size  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        payload += data
        offset += len(data)
    return header + directory + payload


def main():
    sizes = {size: png(render(size)) for size in (32, 64, 128, 256)}
    ICONS.mkdir(exist_ok=True)
    files = {
        "32x32.png": sizes[32],
        "128x128.png": sizes[128],
        "128x128@2x.png": sizes[256],
        "icon.icns": icns([(b"icp5", sizes[32]), (b"ic07", sizes[128]), (b"ic08", sizes[256])]),
        "icon.ico": ico([(32, sizes[32]), (64, sizes[64]), (256, sizes[256])]),
    }
    for name, data in files.items():
        (ICONS / name).write_bytes(data)
        print(f"icons/{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
