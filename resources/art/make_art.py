#!/usr/bin/env python3
"""Draws the resource module's pictures into the folder given as argument:
the tray icons (normal and needs-attention shields) and the splash screen's
background and application pictures."""
import os
import sys

from pictures import Canvas, check_mark, exclamation, shield, write_bmp, write_ico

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


# Application pictures of the splash screen: one hue per application.
APP_PICTURES = {
    221: (40, 140, 70), 222: (200, 120, 30), 223: (120, 60, 170), 224: (30, 150, 170),
    225: (170, 40, 90), 226: (90, 110, 40), 227: (60, 80, 160), 228: (150, 100, 60),
    229: (40, 120, 120), 230: (130, 130, 130), 231: (180, 150, 20), 232: (80, 40, 40),
    237: (30, 110, 200), 238: (215, 50, 40), 242: (50, 160, 90),
}


def main(out):
    os.makedirs(out, exist_ok=True)
    write_ico(os.path.join(out, "tray_normal.ico"),
              [shield_icon(16, NORMAL, check_mark), shield_icon(32, NORMAL, check_mark)])
    write_ico(os.path.join(out, "tray_attention.ico"),
              [shield_icon(16, ATTENTION, exclamation), shield_icon(32, ATTENTION, exclamation)])

    background = Canvas(400, 250)
    background.gradient((20, 50, 110), (90, 150, 220))
    background.fill_where(lambda u, v: shield((u - 0.12) * 400 / 250 * 0.9 + 0.5, (v - 0.3) * 1.6 + 0.5), WHITE)
    write_bmp(os.path.join(out, "splash_200.bmp"), background)
    for ident, tint in ((220, (230, 236, 245)), (240, (200, 215, 235))):
        band = Canvas(400, 40)
        band.gradient(tint, tuple(max(0, t - 40) for t in tint))
        write_bmp(os.path.join(out, f"splash_{ident}.bmp"), band)
    for ident, rgb in APP_PICTURES.items():
        pic = Canvas(48, 48)
        pic.gradient((250, 250, 250), (225, 230, 240))
        pic.fill_where(shield, rgb + (255,))
        pic.fill_where(check_mark, WHITE)
        write_bmp(os.path.join(out, f"app_{ident}.bmp"), pic)


if __name__ == "__main__":
    main(sys.argv[1])
