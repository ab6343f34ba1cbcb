#!/usr/bin/python3
"""Files packed by Python's struct module for bin_counts.S.

    bin_counts.py write   writes
        d5      the doubles 1, 2, 3, 4, 5 (little-endian)
        d5cut   the same cut 3 bytes short (four whole doubles)
        s3      the strings "ab", "", "cde", each ended by a NUL
        txt     the bytes hello (no NUL, no newline)
        x3m     3,000,000 bytes x
        dbig    2,200,000 doubles v(i) = (i % 1000) * 0.25 - 100 (17.6 MB)
        i2big   9,000,000 2-byte integers (i % 1000) - 500 (18 MB)
        na4     4-byte floats: the single NA bits 7ff00001, 1.5, a NaN (7fc00000)
        na8     8-byte floats: the NA bits 7fffffff7fffffff, 2.5, a NaN
                (7ff8000000000000)
"""
import array
import struct
import sys


def write():
    files = {
        "d5": struct.pack("<5d", 1, 2, 3, 4, 5),
        "s3": b"ab\0\0cde\0",
        "txt": b"hello",
        "x3m": b"x" * 3000000,
        "na4": struct.pack("<I", 0x7FF00001) + struct.pack("<f", 1.5) + struct.pack("<I", 0x7FC00000),
        "na8": struct.pack("<Q", 0x7FFFFFFF7FFFFFFF) + struct.pack("<d", 2.5) + struct.pack("<Q", 0x7FF8000000000000),
    }
    files["d5cut"] = files["d5"][:-3]
    # one period of 1000 values, repeated
    d = array.array("d", ((i % 1000) * 0.25 - 100 for i in range(1000)))
    h = array.array("h", ((i % 1000) - 500 for i in range(1000)))
    if sys.byteorder != "little":
        d.byteswap()
        h.byteswap()
    files["dbig"] = d.tobytes() * 2200
    files["i2big"] = h.tobytes() * 9000
    for name, data in files.items():
        with open(name, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    if sys.argv[1:] == ["write"]:
        write()
    else:
        sys.exit("usage: bin_counts.py write")
