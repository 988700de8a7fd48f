#!/usr/bin/env python3
"""Draws the application icon: a game controller, 32 x 32 pixels, 32 bits per pixel.

The shapes are signed distance fields sampled 4 x 4 times per pixel, so the edges are
anti-aliased and the output is the same on every run. Writes update.ico beside this script
(one image: BITMAPINFOHEADER, bottom-up BGRA, then the AND mask). Run it again after a change
and commit both files.
"""
import math
import struct
from pathlib import Path

SIZE = 32
SAMPLES = 4


def rounded_rect(x, y, left, top, right, bottom, radius):
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    dx, dy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(dx, 0.0), max(dy, 0.0))
    return outside + min(max(dx, dy), 0.0) - radius


def circle(x, y, cx, cy, radius):
    return math.hypot(x - cx, y - cy) - radius


def body(x, y):
    # A wide rounded bar with two grips hanging from its ends.
    bar = rounded_rect(x, y, 3.0, 8.5, 29.0, 20.5, 5.5)
    left_grip = circle(x, y, 8.0, 20.0, 5.8)
    right_grip = circle(x, y, 24.0, 20.0, 5.8)
    return min(bar, left_grip, right_grip)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


BUTTONS = [  # (centre x, centre y, colour): the four face buttons
    (23.0, 11.6, (0x4c, 0xc2, 0x5a)),
    (25.6, 14.2, (0xe0, 0x4a, 0x4a)),
    (20.4, 14.2, (0x3f, 0x7f, 0xe6)),
    (23.0, 16.8, (0xf2, 0xc1, 0x2e)),
]


def sample(x, y):
    """Colour (r, g, b) and coverage 0..1 at one sample point."""
    d = body(x, y)
    if d > 0:
        return (0, 0, 0), 0.0
    # Slate body, lighter at the top, with a dark rim.
    colour = mix((0x5a, 0x63, 0x73), (0x2b, 0x30, 0x3a), min(max((y - 8.0) / 18.0, 0.0), 1.0))
    if d > -1.0:
        colour = (0x1c, 0x1f, 0x26)
    # Direction pad on the left.
    if (abs(x - 9.5) < 1.2 and abs(y - 14.5) < 3.6) or (abs(x - 9.5) < 3.6 and abs(y - 14.5) < 1.2):
        colour = (0xd8, 0xdc, 0xe2)
    # Select and start between the pads.
    for cx in (14.3, 17.7):
        if rounded_rect(x, y, cx - 1.3, 11.3, cx + 1.3, 12.7, 0.7) < 0:
            colour = (0x9a, 0xa1, 0xac)
    for cx, cy, button in BUTTONS:
        if circle(x, y, cx, cy, 1.35) < 0:
            colour = button
    return colour, 1.0


def render():
    pixels = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            total = [0.0, 0.0, 0.0]
            coverage = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour, alpha = sample(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    for i in range(3):
                        total[i] += colour[i] * alpha
                    coverage += alpha
            n = SAMPLES * SAMPLES
            alpha = coverage / n
            rgb = [round(total[i] / coverage) if coverage else 0 for i in range(3)]
            row.append((rgb[0], rgb[1], rgb[2], round(alpha * 255)))
        pixels.append(row)
    return pixels


def ico(pixels):
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # bottom-up
        bits = 0
        for x, (r, g, b, a) in enumerate(row):
            xor += bytes((b, g, r, a))
            if a == 0:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    out = Path(__file__).with_name("update.ico")
    out.write_bytes(ico(render()))
    print(f"wrote {out}")
