#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Generates Quorrel's application icon: data/icons/hicolor/NxN/apps/quorrel.png
for N in 16, 32, 48, 64, 128 and 256.

A two-faced green pyramid under a blue sky, a yellow flag on its top: the
level's goal. Bold shapes, so that the 16 px icon still reads. Every size is
drawn from the same shapes (4 x 4 samples a pixel), not scaled from another,
and the files come out byte for byte the same on every run.

Run from anywhere: python3 tools/make_icon.py
"""
import os

from pngfile import png

SIZES = (16, 32, 48, 64, 128, 256)
SAMPLES = 4  # per axis, per pixel

SKY_TOP = (0, 104, 214)
SKY_BOTTOM = (110, 196, 255)
FACE_LIT = (96, 204, 72)
FACE_SHADE = (38, 132, 46)
STEP_LINE = (24, 96, 32)
GROUND = (120, 84, 44)
POLE = (60, 60, 60)
FLAG = (255, 204, 0)

# The shapes, in a unit square with y down.
MARGIN = 0.03
CORNER = 0.2
APEX = (0.5, 0.3)
BASE_Y = 0.82
BASE_LEFT, BASE_RIGHT = 0.06, 0.94
POLE_X, POLE_HALF_WIDTH, POLE_TOP = 0.5, 0.028, 0.08
FLAG_TIP = (0.86, 0.17)
FLAG_BOTTOM = 0.27
STEPS = 5


def inside_rounded_square(x, y):
    lo, hi = MARGIN, 1.0 - MARGIN
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + CORNER), hi - CORNER)
    cy = min(max(y, lo + CORNER), hi - CORNER)
    return (x - cx) ** 2 + (y - cy) ** 2 <= CORNER ** 2


def colour_at(x, y):
    """The colour at a point, or None outside the icon."""
    if not inside_rounded_square(x, y):
        return None
    if abs(x - POLE_X) <= POLE_HALF_WIDTH and POLE_TOP <= y <= APEX[1] + 0.02:
        return POLE
    # The flag: a triangle from the pole's top to its tip.
    if x > POLE_X + POLE_HALF_WIDTH and x <= FLAG_TIP[0]:
        t = (x - POLE_X) / (FLAG_TIP[0] - POLE_X)
        if POLE_TOP + t * (FLAG_TIP[1] - POLE_TOP) <= y <= FLAG_BOTTOM + t * (FLAG_TIP[1] - FLAG_BOTTOM):
            return FLAG
    if y >= BASE_Y:
        return GROUND
    if y >= APEX[1]:
        t = (y - APEX[1]) / (BASE_Y - APEX[1])
        left = APEX[0] + t * (BASE_LEFT - APEX[0])
        right = APEX[0] + t * (BASE_RIGHT - APEX[0])
        if left <= x <= right:
            # Darker lines between the steps show it is climbed, at sizes large enough to see them.
            if (t * STEPS) % 1.0 < 0.06 and t > 0.1:
                return STEP_LINE
            return FACE_LIT if x < APEX[0] else FACE_SHADE
    k = y / BASE_Y
    return tuple(round(a + k * (b - a)) for a, b in zip(SKY_TOP, SKY_BOTTOM))


def render(size):
    rows = []
    n = SAMPLES
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(n):
                for sx in range(n):
                    c = colour_at((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        covered += 1
            if covered:
                # Colour averaged over the covered samples (straight alpha), coverage as alpha.
                row += [(r + covered // 2) // covered, (g + covered // 2) // covered,
                        (b + covered // 2) // covered, (covered * 255 + n * n // 2) // (n * n)]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    return rows


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "icons", "hicolor")
    for size in SIZES:
        folder = os.path.join(root, f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "quorrel.png"), "wb") as f:
            f.write(png(size, size, render(size)))


if __name__ == "__main__":
    main()
