#!/usr/bin/python3
"""An independent reader and writer of S object files, for the tests.

Usage:
  sobj.py describe FILE        print the canonical description of FILE
  sobj.py cases                list the fixture cases this writer makes
  sobj.py write CASE FILE      write fixture CASE to FILE
  sobj.py expect CASE          print the description CASE should read as

File layout: 8-byte header 00 "S V" "4-M" and a version byte (bit 0x40:
longs are 8 bytes wide, else 4); the old header 00 "S data" 01 (version 0
layout, 4-byte longs); the deleted marker 00 "S DELE" 01.  Versions 1 and 2:
int32 class-name size, class name with NUL, int32 mode, long length.
Version 3: the same, padding to the long width, long mode, long length.
Padding (zero bytes to a multiple of the item size, counted from the start
of the file) exists only from version 2 on.  Values by mode: 1, 2 longs
after padding to the long width; 3 4-byte floats after padding to 4; 4
doubles after padding to 8; 7 complex (two doubles) after padding to 16;
9 raw bytes; 5 a long T then T bytes of NUL-terminated strings; 257 a long
N then N bytes of the name.  Recursive modes (6, 21, language modes with
components) with length > 0: (version >= 1) long K and K bytes of component
class names, long M and M bytes of component names, n modes, n lengths,
n absolute value positions, then the values.  A 4-byte long 0x7FF00001 is
the integer NA.  The first 4-byte count above 65536 reveals the other byte
order.

Canonical description (the C++ test writes the same):
  CLASS:MODE:LENGTH=VALUES
with VALUES by mode: integers in decimal ("NA" for the NA), single and
double values as the decimal of their bit patterns, complex as re/im bit
pairs, raw as hex, strings in double quotes, names as @text, and for
recursive objects "[" name "=" description, ... "]".
"""
import struct
import sys

INT_NA = 0x7FFFFFFF7FFFFFFF
# Token modes without components, as far as the tests use them (name).
NAME = 257
RECURSIVE = {6, 21}


def is_recursive(mode):
    return mode in RECURSIVE or (mode >= 258 and mode != 299)


class Reader:
    def __init__(self, data):
        self.d = data
        self.pos = 0
        self.swap = False
        self.width = 8
        self.version = 3

    def take(self, n):
        if n < 0 or self.pos + n > len(self.d):
            raise ValueError("short file")
        b = self.d[self.pos:self.pos + n]
        self.pos += n
        return b

    def order(self):
        return ">" if self.swap else "<"

    def int32(self):
        return struct.unpack(self.order() + "i", self.take(4))[0]

    def count32(self):
        raw = self.take(4)
        v = struct.unpack("<I", raw)[0]
        if not self.swap and v > 65536:
            self.swap = True
            v = struct.unpack(">I", raw)[0]
        return v

    def long(self):
        if self.width == 8:
            return struct.unpack(self.order() + "q", self.take(8))[0]
        v = struct.unpack(self.order() + "i", self.take(4))[0]
        return INT_NA if v == 0x7FF00001 else v

    def align(self, size):
        if self.version >= 2 and self.pos % size:
            self.take(size - self.pos % size)

    def header(self):
        h = self.take(8)
        v = h[7]
        width = 8 if v & 0x40 else 4
        v &= 0xBF
        if h[1:4] == b"S V" and 1 <= v <= 0x43:
            self.version, self.width = v, width
        elif h == b"\0S data\x01":
            self.version, self.width = 0, 4
        elif h == b"\0S DELE\x01":
            return "deleted"
        else:
            return "not an object"
        cls = ""
        if self.version >= 1:
            n = self.count32()
            cls = self.take(n).split(b"\0")[0].decode("latin-1")
        if self.version <= 2:
            if self.version == 0:
                mode = self.count32()
            else:
                mode = self.int32()
        else:
            self.align(self.width)
            mode = self.long()
        length = self.long()
        return cls, mode, length

    def values(self, cls, mode, n):
        o = self.order()
        if mode in (1, 2):
            self.align(self.width)
            vals = [self.long() for _ in range(n)]
            return ",".join("NA" if v == INT_NA else str(v) for v in vals)
        if mode == 3:
            self.align(4)
            return ",".join(str(struct.unpack(o + "I", self.take(4))[0]) for _ in range(n))
        if mode == 4:
            self.align(8)
            return ",".join(str(struct.unpack(o + "Q", self.take(8))[0]) for _ in range(n))
        if mode == 7:
            self.align(16)
            out = []
            for _ in range(n):
                re, im = struct.unpack(o + "QQ", self.take(16))
                out.append("%d/%d" % (re, im))
            return ",".join(out)
        if mode == 9:
            return self.take(n).hex()
        if mode == 5:
            t = self.long()
            block = self.take(t)
            parts = block.split(b"\0")[:n]
            return ",".join('"%s"' % p.decode("latin-1") for p in parts)
        if mode == NAME:
            t = self.long()
            return "@" + self.take(t).split(b"\0")[0].decode("latin-1")
        if is_recursive(mode) and n > 0:
            classes = [""] * n
            if self.version >= 1:
                k = self.long()
                classes = [c.decode("latin-1") for c in self.take(k).split(b"\0")[:n]]
            m = self.long()
            names = [c.decode("latin-1") for c in self.take(m).split(b"\0")[:n]] if m else [""] * n
            modes = [self.long() for _ in range(n)]
            lengths = [self.long() for _ in range(n)]
            ptrs = [self.long() for _ in range(n)]
            parts = []
            for i in range(n):
                self.pos = ptrs[i]
                parts.append("%s=%s:%d:%d=%s" % (names[i], classes[i], modes[i], lengths[i],
                                                  self.values(classes[i], modes[i], lengths[i])))
            return "[" + ",".join(parts) + "]"
        return ""


def describe(data):
    r = Reader(data)
    h = r.header()
    if isinstance(h, str):
        return h
    cls, mode, n = h
    return "%s:%d:%d=%s" % (cls, mode, n, r.values(cls, mode, n))


# ---- Writer ------------------------------------------------------------

class Obj:
    def __init__(self, cls, mode, values=None, children=None, length=None):
        self.cls, self.mode = cls, mode
        self.values = values if values is not None else []
        self.children = children or []  # list of (name, Obj)
        if length is not None:
            self.length = length
        elif is_recursive(mode):
            self.length = len(self.children)
        elif mode == NAME:
            self.length = 1
        else:
            self.length = len(self.values)


class Writer:
    def __init__(self, version=3, width=8, order="<"):
        self.b = bytearray()
        self.version, self.width, self.o = version, width, order

    def put(self, x):
        self.b += x

    def long(self, v):
        if self.width == 8:
            self.put(struct.pack(self.o + "q", v))
        else:
            self.put(struct.pack(self.o + "i", 0x7FF00001 if v == INT_NA else v))

    def pad(self, size):
        if self.version >= 2:
            while len(self.b) % size:
                self.b.append(0)

    def file(self, obj, header=None):
        vb = self.version | (0x40 if self.width == 8 else 0)
        if self.version == 0:
            self.put(b"\0S data\x01")
        else:
            self.put(b"\0S V4-M" + bytes([vb]))
        if self.version >= 1:
            cls = obj.cls.encode() + b"\0"
            self.put(struct.pack(self.o + "i", len(cls)))
            self.put(cls)
        if self.version <= 2:
            self.put(struct.pack(self.o + "i", obj.mode))
        else:
            self.pad(self.width)
            self.long(obj.mode)
        self.long(obj.length)
        self.values(obj)
        return bytes(self.b)

    def values(self, obj):
        o, m = self.o, obj.mode
        if m in (1, 2):
            self.pad(self.width)
            at = len(self.b)
            for v in obj.values:
                self.long(v)
            return at
        if m == 3:
            self.pad(4)
            at = len(self.b)
            for v in obj.values:
                self.put(struct.pack(o + "f", v))
            return at
        if m == 4:
            self.pad(8)
            at = len(self.b)
            for v in obj.values:
                self.put(struct.pack(o + "d", v))
            return at
        if m == 7:
            self.pad(16)
            at = len(self.b)
            for re, im in obj.values:
                self.put(struct.pack(o + "dd", re, im))
            return at
        at = len(self.b)
        if m == 9:
            self.put(bytes(obj.values))
        elif m == 5:
            block = b"".join(s.encode() + b"\0" for s in obj.values)
            self.long(len(block))
            self.put(block)
        elif m == NAME:
            t = obj.values[0].encode() + b"\0"
            self.long(len(t))
            self.put(t)
        elif is_recursive(m) and obj.length > 0:
            if self.version >= 1:
                block = b"".join(c.cls.encode() + b"\0" for _, c in obj.children)
                self.long(len(block))
                self.put(block)
            block = b"".join(nm.encode() + b"\0" for nm, _ in obj.children)
            self.long(len(block))
            self.put(block)
            for _, c in obj.children:
                self.long(c.mode)
            for _, c in obj.children:
                self.long(c.length)
            table = len(self.b)
            for _ in obj.children:
                self.long(0)
            ptrs = [self.values(c) for _, c in obj.children]
            end = len(self.b)
            saved = self.b
            self.b = bytearray()
            for p in ptrs:
                self.long(p)
            saved[table:table + len(self.b)] = self.b
            self.b = saved
            assert len(self.b) == end
        return at


def expect(obj, top=True):
    """The description an object written by this writer must read as."""
    m = obj.mode
    if m in (1, 2):
        v = ",".join("NA" if x == INT_NA else str(x) for x in obj.values)
    elif m == 3:
        v = ",".join(str(struct.unpack("<I", struct.pack("<f", x))[0]) for x in obj.values)
    elif m == 4:
        v = ",".join(str(struct.unpack("<Q", struct.pack("<d", x))[0]) for x in obj.values)
    elif m == 7:
        v = ",".join("%d/%d" % struct.unpack("<QQ", struct.pack("<dd", re, im)) for re, im in obj.values)
    elif m == 9:
        v = bytes(obj.values).hex()
    elif m == 5:
        v = ",".join('"%s"' % s for s in obj.values)
    elif m == NAME:
        v = "@" + obj.values[0]
    elif is_recursive(m) and obj.length:
        v = "[" + ",".join("%s=%s" % (nm, expect(c, False)) for nm, c in obj.children) + "]"
    else:
        v = ""
    return "%s:%d:%d=%s" % (obj.cls, m, obj.length, v)


def sample():
    return Obj("list", 6, children=[
        ("i", Obj("integer", 2, [1, -2, INT_NA, 2**40])),
        ("d", Obj("numeric", 4, [1.5, -0.0, 1e300])),
        ("s", Obj("character", 5, ["ab", "", "c d"])),
        ("", Obj("logical", 1, [1, 0, INT_NA])),
        ("f", Obj("single", 3, [0.25, -3.0])),
        ("z", Obj("complex", 7, [(1.0, -1.0)])),
        ("r", Obj("raw", 9, [0, 255, 16])),
        ("n", Obj("name", NAME, ["abc"])),
        ("e", Obj("list", 6, children=[])),
    ])


CASES = {
    "v3": (3, 8, "<"),
    "v3-swapped": (3, 8, ">"),
    "v3-long4": (3, 4, "<"),
    "v2-long4": (2, 4, "<"),
    "v1": (1, 8, "<"),
    "v1-swapped": (1, 4, ">"),
    # vectors too large for the reader's small-item window
    "big-swapped": (3, 8, ">"),
    "big-long4": (3, 4, "<"),
    "big-long4-swapped": (3, 4, ">"),
}


def big_sample():
    n = 20000
    return Obj("list", 6, children=[
        ("i", Obj("integer", 2, [INT_NA if k % 997 == 0 else (k * 7919) % 200003 - 100001
                                 for k in range(n)])),
        ("d", Obj("numeric", 4, [k * 0.5 - 1234.25 for k in range(n // 2)])),
        ("z", Obj("complex", 7, [(k * 1.5, -k - 0.25) for k in range(n // 4)])),
        ("f", Obj("single", 3, [k - 0.5 for k in range(n)])),
    ])


def case_obj(case):
    if case.startswith("big"):
        return big_sample()
    if case.startswith("old"):
        return Obj("", 2, [7, -7, INT_NA])
    obj = sample()
    if "long4" in case or case == "v1-swapped":
        # 4-byte longs cannot hold 2**40
        obj.children[0] = ("i", Obj("integer", 2, [1, -2, INT_NA, 2**30]))
    return obj


def case_bytes(case):
    if case == "old":
        return Writer(0, 4, "<").file(case_obj(case))
    if case == "old-swapped":
        return Writer(0, 4, ">").file(case_obj(case))
    v, w, o = CASES[case]
    return Writer(v, w, o).file(case_obj(case))


def main(argv):
    if argv[1] == "describe":
        with open(argv[2], "rb") as f:
            print(describe(f.read()))
    elif argv[1] == "cases":
        print(" ".join(list(CASES) + ["old", "old-swapped"]))
    elif argv[1] == "write":
        with open(argv[3], "wb") as f:
            f.write(case_bytes(argv[2]))
    elif argv[1] == "expect":
        e = expect(case_obj(argv[2]))
        if argv[2].startswith("old"):
            e = e[0:]  # the old header has no class name; the reader supplies the mode's
        print(e)


if __name__ == "__main__":
    main(sys.argv)
