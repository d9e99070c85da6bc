"""Tiny picture toolkit for the suite's generated artwork: an RGBA canvas,
a few shapes, and writers for .ico (32-bit images with masks), 24-bit .bmp and
8-bit .bmp with a full colour table.
Standard library only, so a fresh machine needs nothing more."""
import struct


class Canvas:
    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.w, self.h = width, height
        self.px = [list(fill) for _ in range(width * height)]

    def set(self, x, y, rgba):
        if 0 <= x < self.w and 0 <= y < self.h:
            a = rgba[3] / 255.0
            p = self.px[y * self.w + x]
            for i in range(3):
                p[i] = int(rgba[i] * a + p[i] * (1 - a))
            p[3] = max(p[3], rgba[3])

    def fill_where(self, inside, colour):
        """Paints every pixel whose centre (in 0..1 units) satisfies inside(u, v)."""
        for y in range(self.h):
            for x in range(self.w):
                if inside((x + 0.5) / self.w, (y + 0.5) / self.h):
                    self.set(x, y, colour)

    def gradient(self, top, bottom):
        for y in range(self.h):
            t = y / max(self.h - 1, 1)
            c = tuple(int(top[i] * (1 - t) + bottom[i] * t) for i in range(3)) + (255,)
            for x in range(self.w):
                self.px[y * self.w + x] = list(c)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(y0, 0), min(y1, self.h)):
            for x in range(max(x0, 0), min(x1, self.w)):
                self.set(x, y, colour)


def shield(u, v):
    """A heater shield filling the unit square."""
    if v < 0.08 or v > 0.95:
        return False
    if v < 0.55:
        return 0.12 < u < 0.88
    half = 0.38 * (1 - (v - 0.55) / 0.40) ** 0.8
    return abs(u - 0.5) < half


def check_mark(u, v):
    def near(ax, ay, bx, by, w):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy)))
        return (u - ax - t * dx) ** 2 + (v - ay - t * dy) ** 2 < w * w
    return near(0.30, 0.50, 0.45, 0.66, 0.07) or near(0.45, 0.66, 0.72, 0.32, 0.07)


def exclamation(u, v):
    return (abs(u - 0.5) < 0.08 and 0.22 < v < 0.58) or ((u - 0.5) ** 2 + (v - 0.72) ** 2 < 0.008)


def _dib(canvas):
    rows = []
    for y in reversed(range(canvas.h)):
        for x in range(canvas.w):
            r, g, b, a = canvas.px[y * canvas.w + x]
            rows.append(struct.pack("<BBBB", b, g, r, a))
    xor = b"".join(rows)
    stride = ((canvas.w + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(canvas.h)):
        row = bytearray(stride)
        for x in range(canvas.w):
            if canvas.px[y * canvas.w + x][3] < 128:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    header = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + bytes(mask)


def write_ico(path, canvases):
    images = [_dib(c) for c in canvases]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for c, img in zip(canvases, images):
        out += struct.pack("<BBBBHHII", c.w % 256, c.h % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


def write_cur(path, canvas, hotspot):
    img = _dib(canvas)
    out = struct.pack("<HHH", 0, 2, 1)
    out += struct.pack("<BBBBHHII", canvas.w % 256, canvas.h % 256, 0, 0, hotspot[0], hotspot[1], len(img), 22)
    with open(path, "wb") as f:
        f.write(out + img)


def write_bmp(path, canvas):
    stride = (canvas.w * 3 + 3) & ~3
    data = bytearray()
    for y in reversed(range(canvas.h)):
        row = bytearray()
        for x in range(canvas.w):
            r, g, b, _ = canvas.px[y * canvas.w + x]
            row += bytes((b, g, r))
        data += row + bytes(stride - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(head + info + bytes(data))


def write_bmp8(path, canvas):
    """An 8-bit bitmap with a full 256-entry colour table (animation strips)."""
    colours = []
    index = {}
    data = bytearray()
    stride = (canvas.w + 3) & ~3
    for y in reversed(range(canvas.h)):
        row = bytearray()
        for x in range(canvas.w):
            rgb = tuple(canvas.px[y * canvas.w + x][:3])
            if rgb not in index:
                index[rgb] = len(colours)
                colours.append(rgb)
            row.append(index[rgb])
        data += row + bytes(stride - len(row))
    if len(colours) > 256:
        raise SystemExit(f"{path}: more than 256 colours")
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
    table += bytes(4 * (256 - len(colours)))
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(table) + len(data), 0, 0,
                       14 + len(info) + len(table))
    with open(path, "wb") as f:
        f.write(head + info + table + bytes(data))
