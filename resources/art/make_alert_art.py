#!/usr/bin/env python3
"""Draws the pictures and sounds of the update engine's alerts into the
folder given as argument: the alert logos (green, blue, red), the large
alert icon, the link icons (show the update, remind me later, more details,
close) and the two alert chimes."""
import math
import os
import struct
import sys
import wave

from pictures import Canvas, exclamation, shield, write_bmp, write_ico

WHITE = (255, 255, 255, 255)
OUTLINE = (20, 30, 60, 255)
LOGO_COLOURS = {203: (0, 153, 0), 204: (1, 72, 178), 205: (255, 0, 0)}


def disc(u, v):
    return (u - 0.5) ** 2 + (v - 0.5) ** 2 < 0.2


def logo(rgb):
    """A band with a small shield and three bars standing for the maker's name."""
    c = Canvas(60, 20)
    c.gradient((255, 255, 255), (235, 240, 248))
    c.fill_where(lambda u, v: shield(u * 3.0, v), rgb + (255,))
    for i, width in enumerate((34, 26, 30)):
        c.rect(24, 4 + i * 5, 24 + width, 6 + i * 5, rgb + (255,))
    return c


def link_icon(size, colour, symbol):
    c = Canvas(size, size)
    c.fill_where(disc, colour + (255,))
    c.fill_where(symbol, WHITE)
    return c


def arrow_down(u, v):
    return (abs(u - 0.5) < 0.08 and 0.22 < v < 0.6) or (0.55 < v < 0.8 and abs(u - 0.5) < (0.8 - v) * 1.1)


def clock(u, v):
    r = (u - 0.5) ** 2 + (v - 0.5) ** 2
    hands = (abs(u - 0.5) < 0.05 and 0.25 < v < 0.52) or (abs(v - 0.5) < 0.05 and 0.48 < u < 0.72)
    return hands or 0.09 < r < 0.12


def info(u, v):
    return (abs(u - 0.5) < 0.07 and 0.42 < v < 0.78) or ((u - 0.5) ** 2 + (v - 0.28) ** 2 < 0.006)


def cross(u, v):
    return (abs(u - v) < 0.09 or abs(u + v - 1) < 0.09) and 0.25 < u < 0.75 and 0.25 < v < 0.75


def alert_icon(size):
    c = Canvas(size, size)
    c.fill_where(lambda u, v: shield((u - 0.5) * 1.0 + 0.5, v), OUTLINE)
    c.fill_where(lambda u, v: shield((u - 0.5) * 1.14 + 0.5, (v - 0.5) * 1.12 + 0.5), (215, 50, 40, 255))
    c.fill_where(exclamation, WHITE)
    return c


def chime(path, notes):
    """A short 8-bit mono chime of decaying sine notes."""
    rate = 11025
    frames = bytearray()
    for freq in notes:
        for i in range(int(rate * 0.16)):
            t = i / rate
            frames.append(int(128 + 90 * math.exp(-t * 14) * math.sin(2 * math.pi * freq * t)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def main(out):
    os.makedirs(out, exist_ok=True)
    for ident, rgb in LOGO_COLOURS.items():
        write_bmp(os.path.join(out, f"logo_{ident}.bmp"), logo(rgb))
    write_ico(os.path.join(out, "icon_409.ico"), [alert_icon(16), alert_icon(32)])
    links = {407: ((40, 140, 70), arrow_down), 406: ((200, 120, 30), clock),
             249: ((30, 110, 200), info), 408: ((130, 130, 130), cross)}
    for ident, (rgb, symbol) in links.items():
        write_ico(os.path.join(out, f"icon_{ident}.ico"), [link_icon(16, rgb, symbol), link_icon(32, rgb, symbol)])
    chime(os.path.join(out, "secalert.wav"), (880, 660, 880, 660))
    chime(os.path.join(out, "updalert.wav"), (523, 659, 784))


if __name__ == "__main__":
    main(sys.argv[1])
