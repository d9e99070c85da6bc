#!/usr/bin/env python3
"""Draws the pictures of the agent's start-up screens into the folder given as
argument: the splash screen's background and bands (200, 220, 240) and the
application pictures by state (221 to 232, 237, 238, 242), and the agent
program's own icon (110, the wizard's window icon)."""
import os
import sys

from pictures import Canvas, check_mark, shield, write_bmp, write_ico

WHITE = (255, 255, 255, 255)
OUTLINE = (20, 30, 60, 255)
GREY = (150, 155, 165, 255)
PALE = (205, 210, 220, 255)

# One hue per application, in row order: antivirus, firewall, privacy, anti-spam.
HUES = [(200, 40, 50), (230, 120, 20), (40, 130, 70), (40, 110, 200)]
PLUS = (150, 70, 190)


def dash(u, v):
    return abs(v - 0.5) < 0.07 and 0.3 < u < 0.7


def plus_sign(u, v):
    return (abs(u - 0.5) < 0.07 and 0.3 < v < 0.7) or (abs(v - 0.5) < 0.07 and 0.3 < u < 0.7)


def app_picture(body, symbol, symbol_colour=WHITE):
    pic = Canvas(48, 48)
    pic.gradient((250, 251, 253), (236, 240, 247))
    pic.fill_where(lambda u, v: shield((u - 0.5) * 0.92 + 0.5, (v - 0.5) * 0.92 + 0.5), OUTLINE)
    pic.fill_where(shield, body)
    if symbol:
        pic.fill_where(symbol, symbol_colour)
    return pic


def splash_pictures(out):
    background = Canvas(400, 250)
    background.gradient((252, 253, 255), (214, 226, 243))
    # A small shield in the top right corner, above the bands.
    background.fill_where(lambda u, v: shield((u * 400 - 360) / 56 + 0.5, (v * 250 - 38) / 56 + 0.5),
                          (30, 110, 200, 120))
    write_bmp(os.path.join(out, "splash_200.bmp"), background)
    for ident, (top, bottom), height in ((240, ((226, 234, 246), (206, 219, 238)), 56),
                                         (220, ((244, 247, 252), (228, 235, 246)), 100)):
        band = Canvas(400, height)
        band.gradient(top, bottom)
        band.rect(0, 0, 400, 1, (180, 195, 220, 255))
        write_bmp(os.path.join(out, f"splash_{ident}.bmp"), band)
    for row, hue in enumerate(HUES):
        write_bmp(os.path.join(out, f"app_{221 + row}.bmp"), app_picture(PALE, None))
        write_bmp(os.path.join(out, f"app_{225 + row}.bmp"), app_picture(hue + (255,), check_mark))
        write_bmp(os.path.join(out, f"app_{229 + row}.bmp"), app_picture(GREY, dash))
    write_bmp(os.path.join(out, "app_237.bmp"), app_picture(PLUS + (255,), plus_sign))
    write_bmp(os.path.join(out, "app_238.bmp"), app_picture(GREY, plus_sign))
    write_bmp(os.path.join(out, "app_242.bmp"), app_picture(PALE, plus_sign, PLUS + (255,)))


def agent_icon(out):
    def icon(size):
        c = Canvas(size, size)
        c.fill_where(shield, OUTLINE)
        c.fill_where(lambda u, v: shield((u - 0.5) * 1.14 + 0.5, (v - 0.5) * 1.12 + 0.5), (30, 110, 200, 255))
        c.fill_where(check_mark, WHITE)
        return c
    write_ico(os.path.join(out, "agent_110.ico"), [icon(16), icon(32)])


def main(out):
    os.makedirs(out, exist_ok=True)
    splash_pictures(out)
    agent_icon(out)


if __name__ == "__main__":
    main(sys.argv[1])
