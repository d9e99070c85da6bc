#!/usr/bin/env python3
"""Draws VduiLib.dll's pictures (and the alert demo's) into the folder given
as argument: the alert corner pieces of the three styles, the default link
icons, the hand cursor, the skinned dialog's logo, corner and watermark, the
skinned button's six state pictures, and the demo's logo, icon and
animation strip and chime. Same input, same bytes: nothing random, no time stamps."""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "resources", "art"))
from pictures import Canvas, check_mark, exclamation, shield, write_bmp, write_bmp8, write_cur, write_ico  # noqa: E402

WHITE = (255, 255, 255, 255)
DARK = (51, 51, 51, 255)
SKIN_BLUE = (0x00, 0x48, 0xB1, 255)
MAGENTA = (255, 0, 255, 255)

# style: (frame colour, light colour, top-left id, bottom-left id, bottom-right id, link icon id)
STYLES = {
    "green": ((0x00, 0x99, 0x00, 255), (0xF1, 0xFB, 0xED, 255), 111, 112, 108, 131),
    "blue": ((0x01, 0x48, 0xB2, 255), (0xED, 0xF2, 0xFA, 255), 105, 103, 106, 132),
    "red": ((0xFF, 0x00, 0x00, 255), (0xFF, 0xEB, 0xEB, 255), 113, 114, 115, 133),
}


def coverage(inside, x, y, n=4):
    """Share of the pixel (x, y) for which inside(px, py) holds, 4x4 samples."""
    hits = 0
    for j in range(n):
        for i in range(n):
            if inside(x + (i + 0.5) / n, y + (j + 0.5) / n):
                hits += 1
    return hits / (n * n)


def mix(a, b, t):
    return tuple(int(round(a[i] * (1 - t) + b[i] * t)) for i in range(3)) + (255,)


def corner(frame, inner, cx, cy, size=10):
    """A quarter-circle piece: inner colour within radius `size` of (cx, cy),
    frame colour outside, anti-aliased along the arc."""
    c = Canvas(size, size)
    for y in range(size):
        for x in range(size):
            t = coverage(lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= size * size, x, y)
            c.px[y * size + x] = list(mix(frame, inner, t))
    return c


def arrow_icon(size, colour):
    """A round button with a white arrow pointing right."""
    c = Canvas(size, size)
    r = size / 2.0
    for y in range(size):
        for x in range(size):
            t = coverage(lambda px, py: (px - r) ** 2 + (py - r) ** 2 <= (r - 0.5) ** 2, x, y)
            if t > 0:
                c.px[y * size + x] = [colour[0], colour[1], colour[2], int(255 * t)]

    def arrow(u, v):
        shaft = 0.25 < u < 0.55 and abs(v - 0.5) < 0.09
        head = 0.5 <= u < 0.78 and abs(v - 0.5) < (0.78 - u) * 0.95
        return shaft or head
    c.fill_where(arrow, WHITE)
    return c


def hand_cursor():
    """A pointing hand, finger tip at (11, 5)."""
    c = Canvas(32, 32)
    black = (0, 0, 0, 255)
    finger = [(9, 5, 14, 17)]            # x0, y0, x1, y1 of the raised finger
    knuckles = [(14, 12, 17, 17), (17, 13, 20, 17), (20, 14, 23, 18)]
    palm = [(5, 16, 23, 27)]
    for x0, y0, x1, y1 in finger + knuckles + palm:
        c.rect(x0, y0, x1, y1, black)
    for x0, y0, x1, y1 in finger + knuckles + palm:
        c.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, WHITE)
    c.rect(10, 16, 13, 17, WHITE)        # finger joins the palm without a seam
    c.rect(15, 16, 16, 17, WHITE)
    c.rect(18, 16, 19, 17, WHITE)
    c.rect(21, 17, 22, 18, WHITE)
    return c


def button(face_top, face_bottom, border, width=86, height=22):
    c = Canvas(width, height)
    c.gradient(face_top, face_bottom)
    for x in range(width):
        c.px[x] = list(border)
        c.px[(height - 1) * width + x] = list(border)
    for y in range(height):
        c.px[y * width] = list(border)
        c.px[y * width + width - 1] = list(border)
    for x, y in ((0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)):
        c.px[y * width + x] = [255, 255, 255, 255]
    return c


BUTTONS = {
    122: ((250, 250, 250), (214, 222, 236), (0x00, 0x48, 0xB1, 255)),   # normal
    127: ((190, 205, 232), (228, 234, 246), (0x00, 0x30, 0x80, 255)),   # depressed
    125: ((255, 250, 230), (246, 214, 150), (0xD0, 0x8C, 0x10, 255)),   # mouse over
    124: ((255, 248, 220), (240, 200, 120), (0x00, 0x48, 0xB1, 255)),   # focused and over
    123: ((240, 246, 255), (190, 210, 245), (0x00, 0x48, 0xB1, 255)),   # focus
    126: ((236, 236, 236), (220, 220, 220), (160, 160, 160, 255)),      # disabled
}


def focus_ring(c):
    """A dotted ring inside the border marks the focused pictures."""
    for x in range(3, c.w - 3, 2):
        c.px[2 * c.w + x] = [0, 0, 0, 255]
        c.px[(c.h - 3) * c.w + x] = [0, 0, 0, 255]
    for y in range(3, c.h - 3, 2):
        c.px[y * c.w + 2] = [0, 0, 0, 255]
        c.px[y * c.w + c.w - 3] = [0, 0, 0, 255]


def logo(width, height, colour, word_bars):
    """A shield with a few bars standing for the product name."""
    c = Canvas(width, height, (255, 255, 255, 255))
    side = height
    c.fill_where(lambda u, v: shield(u * width / side, v), colour)
    for i, (start, length) in enumerate(word_bars):
        y = int(height * (0.3 + 0.25 * i))
        c.rect(side + 2 + start, y, side + 2 + start + length, y + max(2, height // 8), colour)
    return c


def spinner_strip(frames=12, size=32):
    """Twelve frames of a ring of dots, the bright dot moving clockwise, on
    the transparent magenta."""
    strip = Canvas(size * frames, size, MAGENTA)
    for f in range(frames):
        for d in range(8):
            angle = 2 * math.pi * d / 8
            cx = f * size + size / 2 + math.sin(angle) * size * 0.34
            cy = size / 2 - math.cos(angle) * size * 0.34
            lit = (d == (f * 8 // frames) % 8)
            colour = SKIN_BLUE if lit else (150, 175, 215, 255)
            radius = size * (0.11 if lit else 0.08)
            for y in range(size):
                for x in range(f * size, (f + 1) * size):
                    if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                        strip.px[y * strip.w + x] = list(colour)
    return strip


def write_chime(path, rate=8000):
    """A short two-tone chime, 8-bit mono PCM, for the demo's alert sound."""
    samples = bytearray()
    for freq, length in ((880, 0.12), (1320, 0.18)):
        for i in range(int(rate * length)):
            fade = 1 - i / (rate * length)
            samples.append(128 + int(90 * fade * math.sin(2 * math.pi * freq * i / rate)))
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def main(out):
    os.makedirs(out, exist_ok=True)
    for name, (frame, light, top_left, bottom_left, bottom_right, link_icon) in STYLES.items():
        write_bmp(os.path.join(out, f"corner_{top_left}.bmp"), corner(frame, WHITE, 10, 10))
        write_bmp(os.path.join(out, f"corner_{bottom_left}.bmp"), corner(frame, light, 10, 0))
        write_bmp(os.path.join(out, f"corner_{bottom_right}.bmp"), corner(frame, light, 0, 0))
        write_ico(os.path.join(out, f"link_{link_icon}.ico"),
                  [arrow_icon(16, frame), arrow_icon(32, frame), arrow_icon(48, frame)])
    write_cur(os.path.join(out, "hand_119.cur"), hand_cursor(), (11, 5))

    write_bmp(os.path.join(out, "logo_130.bmp"), logo(32, 32, SKIN_BLUE, []))
    watermark = Canvas(150, 130, WHITE)
    watermark.fill_where(lambda u, v: shield((u - 0.5) * 150 / 130 + 0.5, v), (232, 238, 248, 255))
    watermark.fill_where(lambda u, v: check_mark((u - 0.5) * 150 / 130 + 0.5, v), (214, 224, 242, 255))
    write_bmp(os.path.join(out, "watermark_120.bmp"), watermark)
    for ident, (top, bottom, border) in BUTTONS.items():
        pic = button(top, bottom, border)
        if ident in (123, 124, 127):
            focus_ring(pic)
        write_bmp(os.path.join(out, f"button_{ident}.bmp"), pic)

    # The demo program's own pictures.
    write_bmp(os.path.join(out, "demo_logo.bmp"), logo(72, 20, (0x01, 0x48, 0xB2, 255), [(0, 40), (0, 26)]))
    shield_icon = []
    for size in (32, 16):
        c = Canvas(size, size)
        c.fill_where(shield, (0x01, 0x48, 0xB2, 255))
        c.fill_where(exclamation, WHITE)
        shield_icon.append(c)
    write_ico(os.path.join(out, "demo_icon.ico"), shield_icon)
    write_bmp8(os.path.join(out, "demo_strip.bmp"), spinner_strip())
    write_chime(os.path.join(out, "demo_sound.wav"))


if __name__ == "__main__":
    main(sys.argv[1])
