#!/usr/bin/env python3
"""Draws the resource module's pictures into the folder given as argument:
the tray icons (normal and needs-attention shields). The start-up screens'
pictures are drawn by startup_art.py."""
import os
import sys

from pictures import Canvas, check_mark, exclamation, shield, write_ico

NORMAL = (30, 110, 200, 255)     # suite blue
ATTENTION = (215, 50, 40, 255)   # alarm red
WHITE = (255, 255, 255, 255)
OUTLINE = (20, 30, 60, 255)


def shield_icon(size, colour, symbol):
    c = Canvas(size, size)
    c.fill_where(lambda u, v: shield((u - 0.5) * 1.0 + 0.5, v), OUTLINE)
    c.fill_where(lambda u, v: shield((u - 0.5) * 1.14 + 0.5, (v - 0.5) * 1.12 + 0.5), colour)
    c.fill_where(symbol, WHITE)
    return c


def main(out):
    os.makedirs(out, exist_ok=True)
    write_ico(os.path.join(out, "tray_normal.ico"),
              [shield_icon(16, NORMAL, check_mark), shield_icon(32, NORMAL, check_mark)])
    write_ico(os.path.join(out, "tray_attention.ico"),
              [shield_icon(16, ATTENTION, exclamation), shield_icon(32, ATTENTION, exclamation)])


if __name__ == "__main__":
    main(sys.argv[1])
