#!/usr/bin/python3
"""Python's struct module as the oracle for readBin and writeBin (run by
bin_oracle.S).

    bin_oracle.py write   writes one file per case, in.<case>, of values packed
                          by struct in the case's layout and byte order
    bin_oracle.py check   for every case compares the values readBin gave
                          (val.<case>, one per line, as cat printed them) with
                          struct's, and the bytes writeBin wrote back
                          (out.<case>) with the input, one verdict line each
"""
import random
import struct
import sys

# case: struct code, byte order ("<" little, ">" big), count
CASES = [
    ("i1", "b", "<"), ("u1", "B", "<"),
    ("i2le", "h", "<"), ("i2be", "h", ">"), ("u2le", "H", "<"), ("u2be", "H", ">"),
    ("i4le", "i", "<"), ("i4be", "i", ">"), ("u4le", "I", "<"), ("u4be", "I", ">"),
    ("i8le", "q", "<"), ("i8be", "q", ">"),
    ("f4le", "f", "<"), ("f4be", "f", ">"),
    ("f8le", "d", "<"), ("f8be", "d", ">"),
    ("c16le", "dd", "<"), ("c16be", "dd", ">"),
]
N = 50


def values(code, rng):
    if code in "bBhHiIqQ":
        bits = struct.calcsize(code) * 8
        lo, hi = (-(2 ** (bits - 1)), 2 ** (bits - 1) - 1) if code.islower() else (0, 2 ** bits - 1)
        if code == "q":  # 64-bit values go through doubles on the way back
            lo, hi = -(2 ** 53), 2 ** 53
        vals = [lo, hi, 0, 1, -1 if lo < 0 else 2] + [rng.randint(lo, hi) for _ in range(N - 5)]
        return [(v,) for v in vals]
    if code == "f":  # values exact in single precision, 7 digits
        return [(struct.unpack("f", struct.pack("f", float("%.6g" % rng.uniform(-1e6, 1e6))))[0],) for _ in range(N)]
    num = lambda: float("%.12g" % (rng.uniform(-1, 1) * 10 ** rng.randint(-30, 30)))
    return [tuple(num() for _ in code) for _ in range(N)]


def write():
    rng = random.Random(27)
    for name, code, order in CASES:
        with open("in." + name, "wb") as f:
            for v in values(code, rng):
                f.write(struct.pack(order + code, *v))


def check():
    for name, code, order in CASES:
        data = open("in." + name, "rb").read()
        want = list(struct.iter_unpack(order + code, data))
        got = open("val." + name).read().split()
        if code == "dd":
            got = [complex(g.replace("i", "j")) for g in got]
            ok = len(got) == len(want) and all(g == complex(*w) for g, w in zip(got, want))
        elif code == "f":
            ok = len(got) == len(want) and all(abs(float(g) - w[0]) <= 1e-6 * abs(w[0]) for g, w in zip(got, want))
        else:
            ok = len(got) == len(want) and all(float(g) == w[0] for g, w in zip(got, want))
        same = open("out." + name, "rb").read() == data
        print("%-6s values %s, bytes written back %s" % (name, "agree" if ok else "DIFFER", "agree" if same else "DIFFER"))


if __name__ == "__main__":
    {"write": write, "check": check}[sys.argv[1]]()
