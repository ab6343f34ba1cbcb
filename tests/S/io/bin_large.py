#!/usr/bin/python3
"""Files of numbers packed by Python's struct module for bin_large.S.

    bin_large.py write   writes, element i (from 0) of each being
                         v(i) = (i % 1000) * 0.25 - 100 (exact in single and
                         double precision):
        d100k   100,000 little-endian doubles v(i)
        d40k    40,000 of them
        d40k3   40,000 and 3 more bytes (a partial last element)
        dpiece  32,768 (256 KB) and 5 more bytes
        dbig    100,000 big-endian doubles v(i)
        f4      100,000 little-endian singles v(i)
        i8      100,000 little-endian 8-byte integers i - 50,000
        c16     50,000 little-endian complex numbers v(i) - v(i)i
"""
import struct
import sys


def v(i):
    return (i % 1000) * 0.25 - 100


def write():
    files = {
        "d100k": struct.pack("<%dd" % 100000, *map(v, range(100000))),
        "d40k": struct.pack("<%dd" % 40000, *map(v, range(40000))),
        "dbig": struct.pack(">%dd" % 100000, *map(v, range(100000))),
        "f4": struct.pack("<%df" % 100000, *map(v, range(100000))),
        "i8": struct.pack("<%dq" % 100000, *(i - 50000 for i in range(100000))),
        "c16": b"".join(struct.pack("<dd", v(i), -v(i)) for i in range(50000)),
    }
    files["d40k3"] = files["d40k"] + b"\x01\x02\x03"
    files["dpiece"] = files["d100k"][:32768 * 8] + b"\x01\x02\x03\x04\x05"
    for name, data in files.items():
        with open(name, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    {"write": write}[sys.argv[1]]()
