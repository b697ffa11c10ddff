#!/usr/bin/env python3
"""Draws the demo game's images (background, character, button, a twinkle's frames) as PNG files.

The images are committed; run this again only to change them. It needs nothing beyond the
Python standard library.
"""
import math
import os
import struct
import zlib

DEMO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "demo")


def write_png(path, width, height, pixels, alpha):
    """pixels: a function (x, y) -> (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            r, g, b, a = pixels(x, y)
            rows += bytes((r, g, b, a) if alpha else (r, g, b))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def clamp(v):
    return max(0, min(255, int(v)))


def room(x, y):
    if y < 380:  # evening wall with a window
        t = y / 380
        r, g, b = 70 + 60 * t, 60 + 40 * t, 110 - 20 * t
        if 480 <= x < 700 and 70 <= y < 290:
            s = (y - 70) / 220
            r, g, b = 250 - 40 * s, 170 + 30 * s, 120 + 80 * s
            if abs(x - 590) < 4 or abs(y - 180) < 4:
                r, g, b = 60, 45, 40
        return clamp(r), clamp(g), clamp(b), 255
    t = (y - 380) / 220  # wooden floor
    plank = ((x + (y // 40) * 57) // 160) % 2
    base = 120 - 30 * t + (12 if plank else 0)
    return clamp(base + 20), clamp(base * 0.7), clamp(base * 0.45), 255


def soft(distance, edge=3.0):
    """Alpha for a signed distance inside a shape (positive inside)."""
    return clamp(255 * min(1.0, max(0.0, distance / edge)))


def hero(x, y):
    cx = 150
    head = 70 - math.hypot(x - cx, y - 110)
    body = 1 - ((x - cx) / 120) ** 2 - ((y - 360) / 170) ** 2
    if head > 0:
        return 250, 220, 195, soft(head)
    if body > 0:
        inside = body * 60
        shade = 1 - (y - 190) / 600
        return clamp(90 * shade), clamp(120 * shade), clamp(200 * shade), soft(inside)
    return 0, 0, 0, 0


def rounded_inside(x, y, w, h, radius):
    """Signed distance inside a w x h rectangle with rounded corners (positive inside)."""
    dx = max(radius - x, 0, x - (w - 1 - radius))
    dy = max(radius - y, 0, y - (h - 1 - radius))
    return radius - math.hypot(dx, dy)


def button(x, y):
    w, h = 200, 60
    inside = rounded_inside(x, y, w, h, 18)
    if inside <= 0:
        return 0, 0, 0, 0
    t = y / h
    return clamp(240 - 60 * t), clamp(200 - 60 * t), clamp(90 - 40 * t), soft(inside, 2.0)


def message_box(x, y):
    """A translucent navy panel with rounded corners and a thin light rim, behind the text."""
    inside = rounded_inside(x, y, 540, 130, 14)
    if inside <= 0:
        return 0, 0, 0, 0
    if inside < 2.5:
        return 200, 210, 240, soft(inside, 1.0)
    return 16, 24, 64, 200


def sparkle(size):
    """A four-pointed twinkle whose arms reach `size` pixels from the centre of a 64 x 64 image."""
    def pixels(x, y):
        dx, dy = abs(x - 31.5), abs(y - 31.5)
        arm = max(size - dx - 6 * dy, size - dy - 6 * dx)  # the cross, thin at its tips
        glow = size * 0.35 - math.hypot(dx, dy)
        inside = max(arm / 3.0, glow)
        if inside <= 0:
            return 0, 0, 0, 0
        return 255, 245, 200, soft(inside, 2.0)
    return pixels


write_png(os.path.join(DEMO, "bg", "room.png"), 800, 600, room, False)
write_png(os.path.join(DEMO, "chara", "hero.png"), 300, 540, hero, True)
write_png(os.path.join(DEMO, "ui", "button.png"), 200, 60, button, True)
write_png(os.path.join(DEMO, "ui", "message.png"), 540, 130, message_box, True)
for frame, size in enumerate((14, 24, 31)):
    write_png(os.path.join(DEMO, "fx", "star%d.png" % frame), 64, 64, sparkle(size), True)
