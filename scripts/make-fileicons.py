#!/usr/bin/env python3
"""Draws the file kinds' icons (resources/interfaces/fileicons/<kind>_icon.png).

Each icon is a 32 x 32 picture made of a few shapes: a page with a folded
corner and a mark of the kind's colour on it (a folder and two bundles have
shapes of their own). Shapes are sampled 4 x 4 times per pixel, so edges are
smooth; the PNG files are written without any imaging library.

    scripts/make-fileicons.py [output folder]
"""
import math
import os
import struct
import sys
import zlib

SIZE = 32
SAMPLES = 4

INK = (70, 74, 80)
PAPER = (252, 252, 250)


def hexcolour(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


class Canvas:
    def __init__(self):
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(SIZE)] for _ in range(SIZE)]

    def paint(self, inside, colour, alpha=1.0):
        """Lays `colour` over every pixel by the share of its samples inside."""
        step = 1.0 / SAMPLES
        for y in range(SIZE):
            for x in range(SIZE):
                hits = 0
                for j in range(SAMPLES):
                    for i in range(SAMPLES):
                        if inside(x + (i + 0.5) * step, y + (j + 0.5) * step):
                            hits += 1
                if not hits:
                    continue
                a = alpha * hits / (SAMPLES * SAMPLES)
                r, g, b, da = self.px[y][x]
                out = a + da * (1 - a)
                mix = lambda s, d: (s * a + d * da * (1 - a)) / out
                self.px[y][x] = (mix(colour[0], r), mix(colour[1], g), mix(colour[2], b), out)

    def png(self):
        rows = b""
        for row in self.px:
            rows += b"\0" + b"".join(
                struct.pack("BBBB", round(r), round(g), round(b), round(a * 255)) for r, g, b, a in row)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                chunk(b"IEND", b""))


# ---------------------------------------------------------------- shapes

def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for k in range(n):
            (x0, y0), (x1, y1) = points[k], points[(k + 1) % n]
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
        return hit
    return inside


def rect(x0, y0, x1, y1, radius=0.0):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 + 1e-9
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2


def line(points, width):
    def inside(x, y):
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            dx, dy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy or 1)))
            if (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= width * width / 4:
                return True
        return False
    return inside


def outline(inside, width):
    """The band of `width` just inside the edge of a shape."""
    offsets = [(width * math.cos(a), width * math.sin(a)) for a in
               (k * math.pi / 4 for k in range(8))]
    return lambda x, y: inside(x, y) and not all(inside(x + dx, y + dy) for dx, dy in offsets)


# ---------------------------------------------------------------- pictures

PAGE = [(7, 3), (20, 3), (26, 9), (26, 29), (7, 29)]
FOLD = [(20, 3), (20, 9), (26, 9)]


def page(c, x=0, y=0):
    shape = polygon([(px + x, py + y) for px, py in PAGE])
    c.paint(shape, PAPER)
    c.paint(outline(shape, 1.3), INK)
    c.paint(polygon([(px + x, py + y) for px, py in FOLD]), (205, 208, 212))
    c.paint(line([(20 + x, 3 + y), (20 + x, 9 + y), (26 + x, 9 + y)], 1.2), INK)


def text_lines(c, colour, rows=(13, 17, 21, 25), short=()):
    for k, y in enumerate(rows):
        c.paint(line([(10.5, y), (17.5 if k in short else 22.5, y)], 1.6), colour)


def icon_file(c):
    page(c)


def icon_textfile(c):
    page(c)
    text_lines(c, (120, 124, 130), short=(3,))


def icon_patcher(c, colour=hexcolour("3a78c8")):
    page(c)
    c.paint(rect(9.5, 11.5, 17, 15.5, 1), colour)
    c.paint(rect(15, 22, 23, 26, 1), colour)
    c.paint(line([(11.5, 15.5), (11.5, 19), (18.5, 19), (18.5, 22)], 1.4), INK)


def icon_helpfile(c):
    page(c)
    green = hexcolour("2f9a5a")
    c.paint(disc(16.5, 19.5, 7), green)
    white = (255, 255, 255)
    hook = [(16.5 + 2.6 * math.cos(a), 17.2 + 2.6 * math.sin(a)) for a in
            (math.pi * (1.0 + k / 10) for k in range(0, 16))]
    c.paint(line(hook + [(16.5, 20.6)], 1.7), white)
    c.paint(disc(16.5, 23.6, 1.1), white)


def icon_stringsfile(c):
    page(c)
    purple = hexcolour("8a4fc0")
    for y in (13, 17.5, 22, 26):
        c.paint(line([(10.5, y), (14, y)], 1.6), purple)
        c.paint(line([(16.5, y), (22.5, y)], 1.6), (120, 124, 130))


def icon_collective(c):
    orange = hexcolour("e08a2c")
    page(c, 2, -1)
    page(c, -2, 1)
    c.paint(rect(7.5, 14, 21.5, 19), orange)


def icon_kivsnapshot(c):
    page(c)
    teal = hexcolour("2a8f9a")
    c.paint(rect(9.5, 15, 23.5, 25.5, 1.5), teal)
    c.paint(rect(12, 13, 16.5, 15.5), teal)
    c.paint(ring(16.5, 20.2, 3.2, 1.6), (255, 255, 255))


def icon_kivfortarn(c):
    page(c)
    red = hexcolour("c8463a")
    c.paint(disc(16.5, 20, 6), red)
    c.paint(line([(16.5, 20), (19.8, 16.2)], 1.7), (255, 255, 255))


def icon_object(c):
    blue = hexcolour("3a78c8")
    box = rect(5, 9, 27, 23, 1.5)
    c.paint(box, PAPER)
    c.paint(outline(box, 1.3), INK)
    for x in (7, 21):
        c.paint(rect(x, 9, x + 4, 11), blue)
    c.paint(rect(7, 21, 11, 23), blue)
    c.paint(line([(9.5, 16), (22.5, 16)], 1.6), (120, 124, 130))


def icon_application(c):
    body = rect(4, 6, 28, 26, 2)
    c.paint(body, PAPER)
    c.paint(rect(4, 6, 28, 11, 2), hexcolour("5a6270"))
    c.paint(rect(4, 9, 28, 11), hexcolour("5a6270"))
    c.paint(outline(body, 1.3), INK)
    icon_dot = hexcolour("3a78c8")
    c.paint(rect(8, 14, 14, 18, 1), icon_dot)
    c.paint(rect(18, 19, 24, 23, 1), icon_dot)
    c.paint(line([(11, 18), (11, 21), (18, 21)], 1.3), INK)


def icon_folder(c):
    tan = hexcolour("d9a441")
    back = polygon([(3, 7), (12, 7), (14.5, 10), (29, 10), (29, 27), (3, 27)])
    c.paint(back, hexcolour("c08d2e"))
    front = polygon([(3, 13), (29, 13), (29, 27), (3, 27)])
    c.paint(front, tan)
    c.paint(outline(back, 1.2), hexcolour("8a6420"))


ICONS = {
    "file": icon_file,
    "folder": icon_folder,
    "textfile": icon_textfile,
    "patcher": icon_patcher,
    "helpfile": icon_helpfile,
    "stringsfile": icon_stringsfile,
    "collective": icon_collective,
    "kivsnapshot": icon_kivsnapshot,
    "kivfortarn": icon_kivfortarn,
    "object": icon_object,
    "application": icon_application,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "interfaces",
                                                                 "fileicons")
    os.makedirs(folder, exist_ok=True)
    for kind, draw in ICONS.items():
        c = Canvas()
        draw(c)
        with open(os.path.join(folder, kind + "_icon.png"), "wb") as out:
            out.write(c.png())


if __name__ == "__main__":
    main()
