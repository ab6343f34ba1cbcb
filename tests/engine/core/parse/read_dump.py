#!/usr/bin/python3
"""An independent reader of data-dump text, written from the format's
description alone: prints one line per top-level object, "name mode
values", with values as Python reprs (NA as None, NaN as 'NaN')."""
import math
import struct
import sys

HEADERS = ("## Dump S Version 4 Dump ##", "## Meta S Version 4 Dump ##")


def unescape(line):
    out, i = [], 0
    while i < len(line):
        c = line[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        i += 1
        if i >= len(line):
            break
        c = line[i]
        if c in "01234567":
            j = i
            while j < len(line) and j < i + 3 and line[j] in "01234567":
                j += 1
            out.append(chr(int(line[i:j], 8)))
            i = j
            continue
        out.append({"n": "\n", "t": "\t", "b": "\b", "r": "\r"}.get(c, c))
        i += 1
    return "".join(out)


def number(s):
    if s == "N":
        return None
    if s == "M":
        return "NaN"
    if s == "I":
        return math.inf
    if s == "J":
        return -math.inf
    return float(s)


def complex_value(s):
    if s == "N":
        return None
    for k in range(1, len(s)):
        if s[k] in "+-" and s[k - 1] not in "eE":
            re, im = s[:k], s[k:-1]
            re = {"I": math.inf, "J": -math.inf}.get(re) or float(re)
            return complex(re, float(im))
    raise ValueError(s)


class Reader:
    def __init__(self, lines):
        self.lines, self.pos = lines, 0

    def next(self):
        line = self.lines[self.pos]
        self.pos += 1
        return line

    def obj(self):
        cls = unescape(self.next())
        mode = self.next()
        n = int(self.next())
        if mode in ("logical", "integer"):
            vals = [None if v == "N" else int(v) for v in (self.next() for _ in range(n))]
        elif mode in ("numeric", "single"):
            vals = [number(self.next()) for _ in range(n)]
        elif mode == "complex":
            vals = [complex_value(self.next()) for _ in range(n)]
        elif mode == "character":
            vals = [None if v == "\\N" else unescape(v) for v in (self.next() for _ in range(n))]
        elif mode == "raw":
            data = b"".join(struct.pack("<I", int(self.next(), 16)) for _ in range((n + 3) // 4))
            vals = list(data[:n])
        elif mode == "name":
            vals = unescape(self.next())
        elif mode in ("list", "structure", "call", "function", "{", "("):
            vals = [self.obj() for _ in range(n)]
        else:
            vals = None
        if cls == ".named_I":
            inner, names = vals
            return (inner[0], inner[1], dict(zip(names[2], inner[2])))
        return (cls, mode, vals)


def main():
    text = open(sys.argv[1]).read().replace("\r", "")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    r = Reader(lines)
    if lines and lines[0] in HEADERS:
        r.pos = 1
    while r.pos < len(lines):
        name = unescape(r.next())
        cls, mode, vals = r.obj()
        print(name, mode, repr(vals))


main()
