#!/usr/bin/python3
"""Decodes a logged device-pipe command stream, written from the command
table of the protocol (one opcode byte, native-order 8-byte counts and 4-byte
floats, strings as a length and their bytes).  Prints one line per command
and fails with status 1 on a stream that does not decode exactly."""
import struct
import sys


class Stream:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise ValueError("truncated at byte %d (wanted %d)" % (self.pos, n))
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def long(self):
        return struct.unpack("=q", self.take(8))[0]

    def floats(self, n):
        return list(struct.unpack("=%df" % n, self.take(4 * n))) if n > 0 else []

    def labels(self, count):
        total = self.long()
        got = 0
        names = []
        for _ in range(count):
            n = self.long()
            s = self.take(n)
            if not s.endswith(b"\0"):
                raise ValueError("label without its NUL")
            got += n
            names.append(s[:-1].decode())
        if got != total:
            raise ValueError("label total %d, lengths add to %d" % (total, got))
        return names


def fmt(v):
    return "%g" % v


def decode(data):
    s = Stream(data)
    out = []
    while s.pos < len(data):
        op = s.take(1).decode()
        if op == "M":
            n = s.long()
            out.append("M n=%d %s" % (n, " ".join(fmt(v) for v in s.floats(n))))
        elif op == "D":
            c = s.long()
            if c % 2:
                raise ValueError("odd D count")
            v = s.floats(c)
            out.append("D " + " ".join("%d=%s" % (int(v[i]), fmt(v[i + 1])) for i in range(0, c, 2)))
        elif op in "EWXd":
            out.append(op)
        elif op in "PLG":
            n = s.long()
            x, y = s.floats(n), s.floats(n)
            out.append("%s n=%d x=%s y=%s" % (op, n, ",".join(map(fmt, x)), ",".join(map(fmt, y))))
        elif op == "S":
            n = s.long()
            v = [s.floats(n) for _ in range(4)]
            out.append("S n=%d %s" % (n, " ".join(",".join(map(fmt, a)) for a in v)))
        elif op == "T":
            n = s.long()
            x, y, adj = s.floats(3)
            out.append("T n=%d x=%s y=%s adj=%s '%s'" % (n, fmt(x), fmt(y), fmt(adj), s.take(n).decode()))
        elif op == "Q":
            out.append("Q max=%d" % s.long())
        elif op == "h":
            t = s.long()
            n = s.long()
            x = s.floats(n)
            m = s.long()
            y = s.floats(m)
            out.append("h type=%d n=%d m=%d x=%s" % (t, n, m, ",".join(map(fmt, x))))
        elif op == "i":
            dims = []
            for _ in range(3):
                n = s.long()
                s.floats(n)
                dims.append(n)
            lims = s.floats(3)
            k = s.long()
            tables = [struct.unpack("=%dq" % k, s.take(8 * k)) if k > 0 else () for _ in range(4 if k > 0 else 0)]
            out.append("i nx=%d ny=%d nz=%d lim=%s k=%d%s" % (
                dims[0], dims[1], dims[2], ",".join(map(fmt, lims)), k,
                "".join(" " + ",".join(map(str, t)) for t in tables)))
        elif op == "s":
            n = s.long()
            out.append("s '%s'" % s.take(n).decode())
        elif op == "m":
            out.append("m %s" % s.take(1).decode())
        elif op == "b":
            nrow, ncol = s.long(), s.long()
            s.floats(nrow * ncol)
            hist, spin = s.long(), s.long()
            cols, rows = s.labels(ncol), s.labels(nrow)
            hl = struct.unpack("=%dq" % nrow, s.take(8 * nrow)) if nrow else ()
            out.append("b %dx%d hist=%d spin=%d cols=%s rows=%s hl=%s" % (
                nrow, ncol, hist, spin, ",".join(cols), ",".join(rows), ",".join(map(str, hl))))
        elif op == "r":
            nrow, ncol = s.long(), s.long()
            s.floats(nrow * ncol)
            cols = s.labels(ncol)
            t = s.take(1).decode()
            s.take(8 * nrow)
            out.append("r %dx%d cols=%s type=%s" % (nrow, ncol, ",".join(cols), t))
        elif op == "z":
            sub = s.take(1).decode()
            if sub == "m":
                count, total = s.long(), s.long()
                lens = [s.long() for _ in range(count)]
                if sum(lens) != total:
                    raise ValueError("menu total mismatch")
                strs = []
                for n in lens:
                    b = s.take(n)
                    if not b.endswith(b"\0"):
                        raise ValueError("menu string without NUL")
                    strs.append(b[:-1].decode())
                out.append("zm title='%s' items=%s" % (strs[0], ",".join(strs[1:])))
            elif sub == "p":
                key = s.take(1).decode()
                if key in "Acl":
                    key += s.take(1).decode()
                if key in ("AB", "Ab", "Ap", "As", "f"):
                    n = s.long()
                    vals = []
                    for _ in range(n):
                        vals.append(s.take(s.long())[:-1].decode())
                    out.append("zp %s strings=%s" % (key, ",".join(vals)))
                elif key in ("C", "o", "t"):
                    out.append("zp %s string=%s" % (key, s.take(s.long())[:-1].decode()))
                elif key in ("cb", "cg", "ci"):
                    r, c = s.long(), s.long()
                    out.append("zp %s colors=%dx%d %s" % (key, r, c, ",".join(map(fmt, s.floats(r * c)))))
                elif key in ("P", "h", "w"):
                    out.append("zp %s floats=%s" % (key, fmt(s.floats(1)[0])))
                elif key == "r":
                    out.append("zp %s floats=%s" % (key, ",".join(map(fmt, s.floats(4)))))
                else:
                    out.append("zp %s int=%d" % (key, s.long()))
            else:
                raise ValueError("unknown z command %r" % sub)
        else:
            raise ValueError("unknown opcode %r at byte %d" % (op, s.pos - 1))
    return out


def main():
    data = open(sys.argv[1], "rb").read()
    try:
        lines = decode(data)
    except ValueError as e:
        print("undecodable: %s" % e)
        return 1
    for line in lines:
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
