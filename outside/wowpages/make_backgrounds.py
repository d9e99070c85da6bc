#!/usr/bin/env python3
"""Draws the sample welcome-page backgrounds into the folder given as argument:
bitmaps 1 and 2 and the named bitmap "WELCOME", each 480 x 300."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "art"))
from pictures import Canvas, check_mark, shield, write_bmp  # noqa: E402

BACKGROUNDS = {
    "page_1": ((250, 252, 255), (200, 218, 242), (30, 110, 200, 110)),
    "page_2": ((252, 251, 244), (238, 226, 190), (200, 120, 30, 110)),
    "page_welcome": ((246, 252, 247), (196, 230, 205), (40, 130, 70, 110)),
}


def main(out):
    os.makedirs(out, exist_ok=True)
    for name, (top, bottom, mark) in BACKGROUNDS.items():
        c = Canvas(480, 300)
        c.gradient(top, bottom)
        c.fill_where(lambda u, v: shield((u - 0.82) * 1.6 / 0.8 + 0.5, (v - 0.35) * 1.4 + 0.5), mark)
        c.fill_where(lambda u, v: check_mark((u - 0.82) * 1.6 / 0.8 + 0.5, (v - 0.35) * 1.4 + 0.5),
                     (255, 255, 255, 160))
        c.rect(0, 232, 480, 233, (170, 185, 210, 255))
        write_bmp(os.path.join(out, f"{name}.bmp"), c)


if __name__ == "__main__":
    main(sys.argv[1])
