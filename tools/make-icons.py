#!/usr/bin/env python3
"""Draw the Schemora icons and write them as Windows .ico files.

    python3 tools/make-icons.py [OUTPUT_DIR]

Writes schemora.ico (application) and schema-er.ico (document) into
OUTPUT_DIR, by default res/icons at the repository root.  Only the
standard library is used: the artwork is described as vector shapes,
rasterised here with analytic (signed distance) anti-aliasing, and
packed by hand.  Each .ico holds 16, 20, 24, 32, 40, 48, 64, 96 and 128
pixel images as 32-bit DIBs plus a 256 pixel PNG.  The output is
byte-for-byte the same on every run.
"""

import math
import os
import struct
import sys
import zlib

SIZES = (16, 20, 24, 32, 40, 48, 64, 96, 128, 256)


# ---------------------------------------------------------------------------
# Colours

def rgb(hex_code):
    hex_code = hex_code.lstrip("#")
    return tuple(int(hex_code[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


ENTITY_TOP = rgb("#4C8EF0")
ENTITY_BOTTOM = rgb("#2563C9")
ENTITY_EDGE = rgb("#1A4A9C")
REL_TOP = rgb("#FFC04D")
REL_BOTTOM = rgb("#F08A12")
REL_EDGE = rgb("#B35F00")
LINE = rgb("#2E3A4B")
TEXT_BAR = rgb("#FFFFFF")
PAPER_TOP = rgb("#FFFFFF")
PAPER_BOTTOM = rgb("#EEF1F5")
PAPER_EDGE = rgb("#8C96A3")
FOLD_LIGHT = rgb("#F4F6F9")
FOLD_DARK = rgb("#C9D0DA")
SHADOW = rgb("#000000")


# ---------------------------------------------------------------------------
# Signed distance functions.  Coordinates are in pixels; a distance is
# negative inside the shape.

def sd_round_rect(x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) * 0.5, (y0 + y1) * 0.5
    hx, hy = (x1 - x0) * 0.5 - r, (y1 - y0) * 0.5 - r

    def f(px, py):
        qx = abs(px - cx) - hx
        qy = abs(py - cy) - hy
        ox = qx if qx > 0.0 else 0.0
        oy = qy if qy > 0.0 else 0.0
        inner = qx if qx > qy else qy
        if inner > 0.0:
            inner = 0.0
        return math.sqrt(ox * ox + oy * oy) + inner - r

    return f, (x0, y0, x1, y1)


def sd_diamond(cx, cy, a, b, r=0.0):
    """Rhombus centred at (cx, cy), half diagonals a (x) and b (y),
    corners rounded by r."""
    e = math.hypot(a, b)
    a2 = a - r * e / b
    b2 = b - r * e / a
    bb = a2 * a2 + b2 * b2

    def f(px, py):
        qx = abs(px - cx)
        qy = abs(py - cy)
        h = ((a2 - 2.0 * qx) * a2 - (b2 - 2.0 * qy) * b2) / bb
        if h < -1.0:
            h = -1.0
        elif h > 1.0:
            h = 1.0
        dx = qx - 0.5 * a2 * (1.0 - h)
        dy = qy - 0.5 * b2 * (1.0 + h)
        d = math.sqrt(dx * dx + dy * dy)
        if qx * b2 + qy * a2 - a2 * b2 < 0.0:
            d = -d
        return d - r

    return f, (cx - a, cy - b, cx + a, cy + b)


def sd_polygon(points):
    """Convex or concave polygon, given as a list of (x, y) vertices."""
    n = len(points)
    edges = []
    for i in range(n):
        ax, ay = points[i]
        bx, by = points[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        edges.append((ax, ay, ex, ey, ex * ex + ey * ey))

    def f(px, py):
        best = 1e30
        inside = False
        for ax, ay, ex, ey, ee in edges:
            wx, wy = px - ax, py - ay
            t = (wx * ex + wy * ey) / ee
            if t < 0.0:
                t = 0.0
            elif t > 1.0:
                t = 1.0
            dx, dy = wx - ex * t, wy - ey * t
            d = dx * dx + dy * dy
            if d < best:
                best = d
            if (ay > py) != (ay + ey > py):
                if px < ax + ex * (py - ay) / ey:
                    inside = not inside
        d = math.sqrt(best)
        return -d if inside else d

    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return f, (min(xs), min(ys), max(xs), max(ys))


def sd_union(*shapes):
    fs = [f for f, _ in shapes]
    x0 = min(b[0] for _, b in shapes)
    y0 = min(b[1] for _, b in shapes)
    x1 = max(b[2] for _, b in shapes)
    y1 = max(b[3] for _, b in shapes)

    def g(px, py):
        return min(f(px, py) for f in fs)

    return g, (x0, y0, x1, y1)


def sd_elbow(x, y0, y1, x1, w, r):
    """An L-shaped stroke of width w: down from (x, y0) to y1, then right
    to x1, its outer corner rounded by r.  x and y1 give the top-left of
    the stroke's cross-section; x1 is the stroke's right end."""
    # Centre line of the bend and the radius of that centre line.
    cx = x + w * 0.5
    cy = y1 + w * 0.5
    rc = r - w * 0.5 if r > w * 0.5 else 0.0
    hw = w * 0.5
    ax, ay = cx + rc, cy - rc  # centre of the rounded bend

    def f(px, py):
        if py <= ay and px <= ax:
            # Vertical leg.
            d = abs(px - cx) - hw
            if py < y0:
                d = max(d, y0 - py)
            return d
        if px >= ax and py >= ay:
            # Horizontal leg.
            d = abs(py - cy) - hw
            if px > x1:
                d = max(d, px - x1)
            return d
        if px < ax and py > ay:
            # Inside the bend: distance to the arc of the centre line.
            return abs(math.hypot(px - ax, py - ay) - rc) - hw
        # Inner corner region: the nearer of the two legs.
        return min(abs(px - cx), abs(py - cy)) - hw

    return f, (x, y0, x1, y1 + w)


def sd_intersect(a, b):
    fa, ba = a
    fb, bb = b

    def g(px, py):
        da = fa(px, py)
        db = fb(px, py)
        return da if da > db else db

    return g, (max(ba[0], bb[0]), max(ba[1], bb[1]),
               min(ba[2], bb[2]), min(ba[3], bb[3]))


def sd_half_plane(ax, ay, bx, by):
    """The side of the line through (ax, ay) and (bx, by) that lies on
    the right when travelling from a to b, as seen on screen (y down)."""
    ex, ey = bx - ax, by - ay
    n = math.hypot(ex, ey)
    nx, ny = -ey / n, ex / n

    def g(px, py):
        return -((px - ax) * nx + (py - ay) * ny)

    return g, (-1e9, -1e9, 1e9, 1e9)


def offset(shape, dx, dy):
    f, (x0, y0, x1, y1) = shape

    def g(px, py):
        return f(px - dx, py - dy)

    return g, (x0 + dx, y0 + dy, x1 + dx, y1 + dy)


# ---------------------------------------------------------------------------
# Canvas: premultiplied RGBA floats, painted with "source over".

class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    def fill(self, shape, paint, opacity=1.0, stroke=None, blur=1.0,
             clip=None):
        """Paint a shape.  paint is a colour or a function (x, y) -> colour.
        With stroke=w only a band of width w just inside the outline is
        painted.  blur widens the anti-aliasing ramp (used for shadows).
        clip is a shape outside which nothing is painted."""
        f, (x0, y0, x1, y1) = shape
        clip_f = clip[0] if clip else None
        pad = blur + 1.0
        n = self.size
        ix0 = max(0, int(math.floor(x0 - pad)))
        iy0 = max(0, int(math.floor(y0 - pad)))
        ix1 = min(n, int(math.ceil(x1 + pad)))
        iy1 = min(n, int(math.ceil(y1 + pad)))
        solid = not callable(paint)
        inv_blur = 1.0 / blur
        for iy in range(iy0, iy1):
            py = iy + 0.5
            row = iy * n
            for ix in range(ix0, ix1):
                px = ix + 0.5
                d = f(px, py)
                if stroke is not None:
                    inner = -d - stroke
                    if inner > d:
                        d = inner
                cov = 0.5 - d * inv_blur
                if cov <= 0.0:
                    continue
                if cov > 1.0:
                    cov = 1.0
                if clip_f is not None:
                    c_cov = 0.5 - clip_f(px, py)
                    if c_cov <= 0.0:
                        continue
                    if c_cov < 1.0:
                        cov *= c_cov
                a = cov * opacity
                c = paint if solid else paint(px, py)
                p = self.px[row + ix]
                k = 1.0 - a
                p[0] = c[0] * a + p[0] * k
                p[1] = c[1] * a + p[1] * k
                p[2] = c[2] * a + p[2] * k
                p[3] = a + p[3] * k

    def rgba_rows(self):
        """Rows of straight (non-premultiplied) 8-bit RGBA, top row first."""
        n = self.size
        rows = []
        for y in range(n):
            row = bytearray()
            for x in range(n):
                r, g, b, a = self.px[y * n + x]
                if a <= 0.0:
                    row += b"\0\0\0\0"
                    continue
                a8 = int(a * 255.0 + 0.5)
                if a8 == 0:
                    row += b"\0\0\0\0"
                    continue
                row += bytes((to8(r / a), to8(g / a), to8(b / a), a8))
            rows.append(bytes(row))
        return rows


def to8(v):
    v = int(v * 255.0 + 0.5)
    return 0 if v < 0 else 255 if v > 255 else v


def vgrad(top, bottom, y0, y1):
    span = (y1 - y0) or 1.0

    def paint(px, py):
        t = (py - y0) / span
        t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
        return mix(top, bottom, t)

    return paint


# ---------------------------------------------------------------------------
# The motif: an entity rectangle (upper left) joined by an orthogonal
# connector to a relationship diamond (lower right).
#
# A layout gives the geometry in pixels:
#   rect  (x0, y0, x1, y1)  the entity
#   dia   (cx, cy, a)       the diamond's centre and half diagonal
#   col   x                 left edge of the connector's vertical leg
#   line  w                 connector width
# Larger sizes derive the layout from proportions, snapped to the grid.
# The smallest ones are laid out by hand, pixel by pixel, so that every
# edge is crisp and the shapes never touch.

def snap(v):
    """Round to the pixel grid."""
    return float(round(v))


SMALL_APP = {
    16: dict(rect=(0, 1, 10, 7), dia=(11.5, 11.5, 4.5), col=3, line=1),
    20: dict(rect=(0, 1, 13, 9), dia=(14.5, 14.5, 5.5), col=4, line=1),
    24: dict(rect=(1, 2, 16, 11), dia=(17.5, 17.5, 6.5), col=5, line=1),
}

SMALL_DOC = {
    16: dict(rect=(3, 4, 8, 8), dia=(9.5, 11.5, 3.5), col=4, line=1),
    20: dict(rect=(4, 5, 10, 10), dia=(12.5, 13.5, 4.5), col=5, line=1),
    24: dict(rect=(5, 6, 13, 11), dia=(14.5, 16.5, 5.5), col=6, line=1),
    32: dict(rect=(6, 10, 17, 16), dia=(19.5, 21.5, 6.5), col=9, line=1),
}


def motif_layout(ox, oy, box):
    """Layout for the motif filling the square box at (ox, oy)."""
    s = box

    def X(u):
        return snap(ox + u * s)

    def Y(v):
        return snap(oy + v * s)

    line = max(1.0, snap(s * 0.05))
    # The diamond's centre goes on a pixel centre and its half diagonal is
    # whole, so its tips land on pixel centres and it stays symmetric.
    a = snap(0.28 * s)
    cx = math.floor(ox + 0.69 * s) + 0.5
    cy = math.floor(oy + 0.69 * s) + 0.5
    x0, y0, x1, y1 = X(0.03), Y(0.10), X(0.58), Y(0.46)
    # Rounding can bring the entity's lower right corner up against the
    # diamond; trim it back until a clear gap separates them.
    gap = max(1.5, s * 0.06)
    trim_x = True
    while abs(cx - x1) + abs(cy - y1) - a < gap:
        if trim_x:
            x1 -= 1.0
        else:
            y1 -= 1.0
        trim_x = not trim_x
    return dict(rect=(x0, y0, x1, y1),
                dia=(cx, cy, a),
                col=X(0.19) - snap(line * 0.5),
                line=line)


def draw_motif(cv, lay, scale, detail=True):
    """Draw the motif from a layout; scale is the motif's size in pixels,
    which sets the stroke widths and corner radii."""
    s = scale
    small = s < 28
    ex0, ey0, ex1, ey1 = (float(v) for v in lay["rect"])
    dcx, dcy, da = (float(v) for v in lay["dia"])
    db = da
    line_w = float(lay["line"])
    lx = float(lay["col"])
    edge_w = max(1.0, snap(s * 0.018))

    # Connector: from the entity's bottom edge straight down, then right
    # into the diamond's left tip.  Both ends are hidden under the shapes.
    ly = math.floor(dcy - line_w * 0.5)
    tip = dcx - da + line_w
    if small:
        conn = sd_union(
            sd_round_rect(lx, ey1 - 1.0, lx + line_w, ly + line_w, 0.0),
            sd_round_rect(lx, ly, tip, ly + line_w, 0.0))
    else:
        conn = sd_elbow(lx, ey1 - 2.0, ly, tip, line_w, line_w * 1.5)

    radius = 0.0 if s < 20 else max(1.0, s * 0.06)
    dia_r = 0.0 if small else s * 0.03

    if s >= 40:
        sh = max(1.0, s * 0.02)
        blur = max(1.5, s * 0.035)
        cv.fill(offset(sd_round_rect(ex0, ey0, ex1, ey1, radius), 0, sh),
                SHADOW, 0.20, blur=blur)
        cv.fill(offset(sd_diamond(dcx, dcy, da, db, dia_r), 0, sh),
                SHADOW, 0.20, blur=blur)

    cv.fill(conn, LINE)

    rect = sd_round_rect(ex0, ey0, ex1, ey1, radius)
    cv.fill(rect, vgrad(ENTITY_TOP, ENTITY_BOTTOM, ey0, ey1))
    cv.fill(rect, ENTITY_EDGE, stroke=edge_w)

    dia = sd_diamond(dcx, dcy, da, db, dia_r)
    cv.fill(dia, vgrad(REL_TOP, REL_BOTTOM, dcy - db, dcy + db))
    cv.fill(dia, REL_EDGE, stroke=edge_w)

    if detail and s >= 28:
        # A bar inside the entity, standing for its name.
        bh = max(2.0, snap(s * 0.06))
        pad = snap((ex1 - ex0) * 0.16)
        bx0 = ex0 + pad
        bx1 = snap(ex0 + (ex1 - ex0) * 0.72)
        by0 = snap((ey0 + ey1) * 0.5 - bh * 0.5)
        cv.fill(sd_round_rect(bx0, by0, bx1, by0 + bh, bh * 0.5),
                TEXT_BAR, 0.92)


def draw_app(size):
    cv = Canvas(size)
    lay = SMALL_APP.get(size) or motif_layout(0.0, 0.0, float(size))
    draw_motif(cv, lay, float(size))
    return cv


def draw_doc(size):
    cv = Canvas(size)
    s = float(size)
    # Sheet of paper, portrait, with the top-right corner folded over.
    px0 = snap(s * 0.125)
    px1 = snap(s * 0.875)
    py0 = snap(s * 0.03)
    py1 = snap(s * 0.97)
    fold = snap(s * 0.25)
    edge_w = max(1.0, snap(s / 128.0))
    corner = 0.0 if size < 48 else s * 0.02
    sheet = sd_intersect(
        sd_round_rect(px0, py0, px1, py1, corner),
        sd_half_plane(px1 - fold, py0, px1, py0 + fold))
    flap = sd_polygon([(px1 - fold, py0), (px1, py0 + fold),
                       (px1 - fold, py0 + fold)])
    if size >= 48:
        cv.fill(offset(sheet, 0, max(1.0, s * 0.012)), SHADOW, 0.18,
                blur=max(1.5, s * 0.02))
    cv.fill(sheet, vgrad(PAPER_TOP, PAPER_BOTTOM, py0, py1))
    if size >= 48:
        # The flap casts a faint shadow down and to the left on the sheet.
        k = s * 0.012
        cv.fill(offset(flap, -k, k), SHADOW, 0.12, blur=s * 0.03,
                clip=sheet)
    cv.fill(sheet, PAPER_EDGE, stroke=edge_w)
    cv.fill(flap, vgrad(FOLD_LIGHT, FOLD_DARK, py0, py0 + fold))
    cv.fill(flap, PAPER_EDGE, stroke=edge_w)

    # The motif, centred on the sheet below the fold.
    margin = max(1.0, snap(s * 0.045))
    m = px1 - px0 - 2.0 * margin
    mx = px0 + margin
    my = snap((py0 + py1) * 0.5 - m * 0.5 + s * 0.06)
    lay = SMALL_DOC.get(size) or motif_layout(mx, my, m)
    draw_motif(cv, lay, m, detail=size >= 48)
    return cv


# ---------------------------------------------------------------------------
# File formats

def png_bytes(rows, size):
    def chunk(tag, data):
        body = tag + data
        return (struct.pack(">I", len(data)) + body
                + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def dib_bytes(rows, size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         size * size * 4, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(rows):  # bottom-up
        bits = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = row[4 * x:4 * x + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[x >> 3] |= 0x80 >> (x & 7)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def ico_bytes(images):
    """images: list of (size, payload) in directory order."""
    count = len(images)
    out = bytearray(struct.pack("<HHH", 0, 1, count))
    pos = 6 + 16 * count
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), pos)
        pos += len(data)
    for _, data in images:
        out += data
    return bytes(out)


def build(draw):
    images = []
    for size in SIZES:
        rows = draw(size).rgba_rows()
        if size >= 256:
            images.append((size, png_bytes(rows, size)))
        else:
            images.append((size, dib_bytes(rows, size)))
    return ico_bytes(images)


def main(argv):
    if len(argv) > 2:
        sys.stderr.write("usage: make-icons.py [OUTPUT_DIR]\n")
        return 2
    if len(argv) == 2:
        out_dir = argv[1]
    else:
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        out_dir = os.path.join(root, "res", "icons")
    os.makedirs(out_dir, exist_ok=True)
    for name, draw in (("schemora.ico", draw_app),
                       ("schema-er.ico", draw_doc)):
        path = os.path.join(out_dir, name)
        with open(path, "wb") as fh:
            fh.write(build(draw))
        print("wrote", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
