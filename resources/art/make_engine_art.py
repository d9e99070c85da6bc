#!/usr/bin/env python3
"""Draws the update engine's pictures into the folder given as argument: the
progress strip of the update window (bitmap 202, twelve 200-pixel frames of
a light moving along a track, on the transparent magenta). Same input, same
bytes."""
import os
import sys

from pictures import Canvas, write_bmp8

MAGENTA = (255, 0, 255, 255)
TRACK = (214, 222, 236, 255)
EDGE = (150, 175, 215, 255)
SHADES = [(0x00, 0x48, 0xB1, 255), (70, 120, 200, 255), (140, 170, 225, 255)]
FRAMES, WIDTH, HEIGHT = 12, 200, 16
CELLS, CELL_W, GAP = 16, 10, 2


def progress_strip():
    strip = Canvas(WIDTH * FRAMES, HEIGHT, MAGENTA)
    left = (WIDTH - CELLS * (CELL_W + GAP)) // 2
    for f in range(FRAMES):
        x0 = f * WIDTH
        strip.rect(x0 + left - 2, 2, x0 + WIDTH - left + 2, HEIGHT - 2, EDGE)
        strip.rect(x0 + left - 1, 3, x0 + WIDTH - left + 1, HEIGHT - 3, TRACK)
        head = f * CELLS // FRAMES + 2
        for trail, colour in enumerate(SHADES):
            cell = head - trail
            if 0 <= cell < CELLS:
                cx = x0 + left + cell * (CELL_W + GAP)
                strip.rect(cx, 4, cx + CELL_W, HEIGHT - 4, colour)
    return strip


def main(out):
    os.makedirs(out, exist_ok=True)
    write_bmp8(os.path.join(out, "engine_strip_202.bmp"), progress_strip())


if __name__ == "__main__":
    main(sys.argv[1])
