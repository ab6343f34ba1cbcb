#!/usr/bin/python3
"""Python as the oracle for the bytes writeLines writes (run by
lines_write_bytes.S).

    lines_write_oracle.py check   for every case k of SEPS compares the file
                                  w<k>.txt (and p<k>.txt, written through a
                                  pipe, where it exists) with the strings of
                                  strings() each followed by the separator,
                                  one verdict line each

The strings are made here by the same recipe the transcript uses: pieces
of a text with a newline every eleventh character, of lengths stepping
through 0 to 299, newlines alone and in pairs, empty strings, and strings
of 700,000 and 1,500,000 bytes (the second longer than a write's chunk).
"""
import os
import sys

SEPS = ["\n", "", ", ", "\n\n", "ab\ncd", "-" * 100 + "\n"]


def strings():
    base = "abcdefghij\n" * 200
    x = [base[:(i * 37) % 300] for i in range(1, 3001)]
    x += ["", "\n", "\n\n", "", "x"]
    x += ["0123456\n89" * 70000, "y" * 1500000, "z\n"]
    x += [base[:(i * 53) % 250] for i in range(1, 501)]
    return x


def check():
    x = strings()
    for k, sep in enumerate(SEPS, 1):
        want = "".join(s + sep for s in x).encode()
        for kind in ("w", "p"):
            name = "%s%d.txt" % (kind, k)
            if not os.path.exists(name):
                continue
            got = open(name, "rb").read()
            print("%s: %d bytes, %d newlines, %s" % (name, len(want), want.count(b"\n"),
                                                  "agree" if got == want else "DIFFER"))


if __name__ == "__main__":
    {"check": check}[sys.argv[1]]()
