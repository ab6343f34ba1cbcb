#!/usr/bin/python3
"""An independent reader of packed object files ("__Objects"), for the tests.

Usage:
  packed.py table FILE        print "S live" (slot count, live entries)
  packed.py names FILE        print the live entry names, sorted, one a line
  packed.py get FILE NAME     print the description of NAME's object (as
                              sobj.py describes objects), or "absent"
  packed.py setlive FILE N    write N as the live count (damages the file
                              when N is not the number of live entries)

Layout: at offset 0 an object image of an integer vector of length S + 1:
element 0 the live count, element 1 + k the offset of the entry in slot k
(0: empty).  An entry at E: the long offset of the object's image (0 once
removed), the long probe of its name, the name with its NUL.  A look-up of
a name with probe h starts at slot h mod S and steps by S // 2 mod S; an
empty slot ends it, so does coming back to the start.  The probe of a text
(charmash): h a 32-bit signed integer from 0, shift s from 0; per byte (as
a signed 8-bit number widened to 32 bits) h ^= byte << s (32 bits), h =
|h| in 32-bit two's complement, s += 7 and when s >= 25, s = (s + 8) % 32.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sobj  # noqa: E402


def i32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def charmash(text):
    h, s = 0, 0
    for b in text.encode():
        sb = b - 256 if b >= 128 else b
        h = i32(h ^ i32(sb << s))
        h = i32(-h) if h < 0 else h
        s += 7
        if s >= 25:
            s = (s + 8) % 32
    return h


def table_at(data):
    """The file offset of the map object's values (element 0: the live count)."""
    r = sobj.Reader(data)
    h = r.header()
    cls, mode, n = h
    assert mode == 2 and n >= 2, "map object is not an integer vector"
    if r.pos % 8:
        r.take(8 - r.pos % 8)
    return r.pos, n


def table(data):
    at, n = table_at(data)
    vals = struct.unpack_from("<%dq" % n, data, at)
    return vals[0], list(vals[1:])


def entry(data, e):
    img, probe = struct.unpack_from("<qq", data, e)
    end = data.index(b"\0", e + 16)
    return img, probe, data[e + 16:end].decode()


def lookup(data, name):
    live, slots = table(data)
    S = len(slots)
    h = charmash(name)
    start = k = h % S
    while True:
        e = slots[k]
        if e == 0:
            return 0
        img, probe, nm = entry(data, e)
        if probe == h and nm == name:
            return img
        k = (k + S // 2) % S
        if k == start:
            return 0


def main(argv):
    data = open(argv[2], "rb").read()
    if argv[1] == "setlive":
        at, n = table_at(data)
        with open(argv[2], "r+b") as f:
            f.seek(at)
            f.write(struct.pack("<q", int(argv[3])))
        return
    if argv[1] == "setlength":  # the map object's length, the word before its values
        at, n = table_at(data)
        with open(argv[2], "r+b") as f:
            f.seek(at - 8)
            f.write(struct.pack("<q", int(argv[3])))
        return
    if argv[1] == "table":
        live, slots = table(data)
        print(len(slots), live)
    elif argv[1] == "names":
        live, slots = table(data)
        names = sorted(entry(data, e)[2] for e in slots if e and entry(data, e)[0])
        print("\n".join(names))
    elif argv[1] == "get":
        img = lookup(data, argv[3])
        if not img:
            print("absent")
            return
        r = sobj.Reader(data)
        r.pos = img
        cls, mode, n = r.header()
        print("%s:%d:%d=%s" % (cls, mode, n, r.values(cls, mode, n)))


if __name__ == "__main__":
    main(sys.argv)
