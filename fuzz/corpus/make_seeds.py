#!/usr/bin/env python3
# Writes the seed inputs of every fuzz target into corpus/<target>/. The
# seeds are checked in; run this only to change them. Each seed is a few
# little-endian fields, in the order the target's header comment gives.
import math
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    os.makedirs(os.path.join(here, target), exist_ok=True)
    with open(os.path.join(here, target, name), "wb") as f:
        f.write(data)


def i16(*v):
    return struct.pack("<%dh" % len(v), *v)


# Line: page, colour, x1, y1, x2, y2.
for name, args in {
    "mesh_edge": (1, 10, 131, 40, 496, 300),
    "both_ends_off": (0, 15, -100, -50, 700, 400),
    "point": (1, 10, 320, 174, 320, 174),
    "extremes": (0, 10, -32768, -32768, 32767, 32767),
    "page_missing": (5, 3, 0, 349, 639, 0),
    "steep_clipped": (1, 10, 300, -213, 310, 500),
}.items():
    write("line", name, i16(*args))


# BuildWaveMesh: xMin, xMax, xSteps, yMin, yMax, ySteps, phase, then angles.
def mesh(x_min, x_max, x_steps, y_min, y_max, y_steps, phase, a=0.0, b=0.0, c=0.0):
    return struct.pack("<ffHffHffff", x_min, x_max, x_steps, y_min, y_max, y_steps, phase, a, b, c)


two_pi = 6.2831855
for name, data in {
    "frame_loop": mesh(-two_pi, two_pi, 25, -two_pi, two_pi, 25, 0.0),
    "frame_loop_turned": mesh(-two_pi, two_pi, 25, -two_pi, two_pi, 25, 1.05, 3.49, 1.34, 1.75),
    "rows_of_eleven": mesh(-1.0, 1.0, 10, -1.0, 1.0, 10, 0.5, 0.1, 0.2, 0.3),
    "equal_bounds": mesh(1.0, 1.0, 25, 2.0, 2.0, 25, 0.0),
    "zero_steps": mesh(-1.0, 1.0, 0, -1.0, 1.0, 0, 0.0),
    "huge_range": mesh(-1e30, 1e30, 65535, -1e30, 1e30, 65535, 0.0, 1.0, 1.0, 1.0),
    "nan_bounds": mesh(math.nan, 1.0, 5, -1.0, math.inf, 5, math.nan, math.inf),
    "over_capacity": mesh(-two_pi, two_pi, 60, -two_pi, two_pi, 60, 0.0),
}.items():
    write("wave_mesh", name, data)

# PutBlock: width, height, x, y, mode, then block bytes.
disc = bytes(2 if (r - 9.5) ** 2 + (c - 9.5) ** 2 < 100 else 0 for r in range(20) for c in range(20))
for name, data in {
    "bob_add": i16(20, 20, 150, 90, 5) + disc,
    "bob_sub_wrap_right": i16(20, 20, 310, 10, 6) + disc,
    "bob_hidden_rows": i16(20, 20, 0, 198, 5) + disc,
    "clear": i16(5, 7, 40, 40, 0),
    "clear_negative_mode": i16(5, 7, 40, 40, -1),
    "negative_width": i16(-5, 7, 0, 0, 1) + b"\x01",
    "copy_whole_window": i16(320, 205, -1, -1, 1) + bytes(range(256)),
    "and": i16(3, 3, 100, 100, 2) + b"\x0f\xf0\xff",
    "or": i16(3, 3, 100, 100, 3) + b"\x0f\xf0\xff",
    "xor": i16(3, 3, 100, 100, 4) + b"\x0f\xf0\xff",
}.items():
    write("put_block", name, data)

# WriteText: x, y, mode, then the string.
for name, data in {
    "greeting": i16(10, 20, 5) + b"so what do ya think?",
    "no_glyph_cells": i16(0, 0, 1) + b"A.b",
    "high_bytes": i16(100, 100, 4) + bytes(range(0x80, 0x100)),
    "wraps_16_bits": i16(32000, 190, 6) + b"0123456789.!?'",
    "empty": i16(0, 0, 5),
}.items():
    write("write_text", name, data)
