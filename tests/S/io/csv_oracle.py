#!/usr/bin/python3
"""Python's csv module as the oracle for scan (run by csv_oracle.S).

    csv_oracle.py write   writes numbers.csv (comma-separated numbers, empty
                          fields missing) and table.txt (blank-separated, text
                          quoted with backslash escapes, numbers bare, NA for
                          a missing number), 1000 rows each
    csv_oracle.py check   reads both back with csv.reader and compares them
                          with what scan read (the files scan_*.txt that the
                          transcript wrote, one value per line), printing one
                          verdict line per file
"""
import csv
import random
import sys

ROWS = 1000
WORDS = ["alpha", "be ta", "x,y", 'say "hi"', "back\\slash", "it's", "", "tab\there", "  padded  ", "NA"]


class Missing(float):
    """A missing number, written bare as NA."""

    def __repr__(self):
        return "NA"

    __str__ = __repr__


def number(rng):
    # at most 12 significant digits, so the 15 digits cat prints give it back
    return float("%.12g" % (rng.uniform(-1e6, 1e6) * 10 ** rng.randint(-8, 8)))


def write():
    rng = random.Random(27)
    with open("numbers.csv", "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        for _ in range(ROWS):
            w.writerow(["" if rng.random() < 0.1 else repr(number(rng)) for _ in range(4)])
    with open("table.txt", "w", newline="") as f:
        w = csv.writer(f, delimiter=" ", quotechar='"', escapechar="\\", doublequote=False,
                       quoting=csv.QUOTE_NONNUMERIC, lineterminator="\n")
        for _ in range(ROWS):
            text = rng.choice(WORDS) + rng.choice(WORDS)
            w.writerow([Missing("nan") if rng.random() < 0.1 else number(rng), text, rng.randint(-999, 999)])


def lines(name):
    with open(name) as f:
        return f.read().split("\n")[:-1]


def same_number(want, got):
    if want == "" or want == "NA":
        return got == "NA"
    return got != "NA" and float(want) == float(got)


def check():
    with open("numbers.csv", newline="") as f:
        rows = list(csv.reader(f))
    bad = 0
    for j in range(4):
        got = lines("scan_num%d.txt" % (j + 1))
        if len(got) != len(rows):
            bad += 1
            continue
        bad += sum(not same_number(r[j], g) for r, g in zip(rows, got))
    print("numbers.csv: %d rows, %s" % (len(rows), "all values agree" if bad == 0 else "%d differ" % bad))
    with open("table.txt", newline="") as f:
        rows = list(csv.reader(f, delimiter=" ", quotechar='"', escapechar="\\", doublequote=False))
    bad = 0
    got = [lines("scan_tab%d.txt" % (j + 1)) for j in range(3)]
    if any(len(g) != len(rows) for g in got):
        bad = -1
    else:
        for r, a, b, c in zip(rows, *got):
            bad += (not same_number(r[0], a)) + (r[1] != b) + (not same_number(r[2], c))
    print("table.txt: %d rows, %s" % (len(rows), "all values agree" if bad == 0 else "%d differ" % bad))


if __name__ == "__main__":
    {"write": write, "check": check}[sys.argv[1]]()
