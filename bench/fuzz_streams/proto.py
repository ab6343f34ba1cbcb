"""A reader of the device command stream: splits a captured session into
commands and finds every 8-byte count field in it, so a driver can cut the
stream at command boundaries or set one count to a hostile value."""
import struct

TWO = {"A", "c", "l"}  # PostScript option keys of two letters start with these
KEY_PAYLOAD = {  # the payload form of each option key
    "Ap": "strings", "AB": "strings", "Ab": "strings", "As": "strings", "f": "strings",
    "C": "string", "o": "string", "t": "string",
    "F": "long", "R": "long", "Z": "long", "a": "long", "d": "long", "la": "long", "lh": "long",
    "lm": "long", "lo": "long", "v": "long",
    "P": "float", "h": "float", "w": "float", "r": "float4",
    "cb": "colors", "cg": "colors", "ci": "colors",
}


class Cut(Exception):
    pass


class Reader:
    def __init__(self, b):
        self.b, self.at, self.counts = b, 0, []

    def take(self, n):
        if n < 0 or self.at + n > len(self.b):
            raise Cut()
        s = self.b[self.at:self.at + n]
        self.at += n
        return s

    def long(self):
        self.counts.append(self.at)
        return struct.unpack("=q", self.take(8))[0]

    def skip_arrays(self, n, size, k=1):
        self.take(max(n, 0) * size * k)


def commands(b):
    """(start, end, opcode) of each whole command, and the offsets of the count fields."""
    r = Reader(b)
    out = []
    while r.at < len(b):
        start = r.at
        try:
            op = chr(r.take(1)[0])
            command(r, op)
        except Cut:
            break
        out.append((start, r.at, op))
    return out, r.counts


def command(r, op):
    if op == "M":
        n = r.long(); r.skip_arrays(n, 4)
    elif op in "IEWXd":
        pass
    elif op == "D":
        r.skip_arrays(r.long(), 4)
    elif op in "LPG":
        r.skip_arrays(r.long(), 4, 2)
    elif op == "S":
        r.skip_arrays(r.long(), 4, 4)
    elif op == "T":
        n = r.long(); r.take(12); r.take(max(n, 0))
    elif op == "Q":
        r.long()
    elif op == "q":
        r.take(1)
    elif op == "s":
        r.take(max(r.long(), 0))
    elif op == "m":
        r.take(1)
    elif op == "i":
        for _ in range(3):
            r.skip_arrays(r.long(), 4)
        r.take(12)
        r.skip_arrays(r.long(), 8, 4)
    elif op == "h":
        r.long(); n = r.long(); r.skip_arrays(n, 4); m = r.long(); r.skip_arrays(m, 4)
    elif op == "c":
        r.skip_arrays(r.long(), 8, 4)
    elif op == "C":
        r.take(8); r.take(max(r.long(), 0))
    elif op == "z":
        sub = chr(r.take(1)[0])
        if sub == "m":
            count = r.long(); total = r.long(); r.skip_arrays(count, 8); r.take(max(total, 0))
        elif sub == "p":
            k = chr(r.take(1)[0])
            if k in TWO:
                k += chr(r.take(1)[0])
            form = KEY_PAYLOAD.get(k)
            if form == "strings":
                for _ in range(max(r.long(), 0)):
                    r.take(max(r.long(), 0))
            elif form == "string":
                r.take(max(r.long(), 0))
            elif form == "long":
                r.long()
            elif form == "float":
                r.take(4)
            elif form == "float4":
                r.take(16)
            elif form == "colors":
                rows = r.long(); cols = r.long(); r.skip_arrays(rows * cols, 4)
        else:
            r.take(max(r.long(), 0))
    elif op in "br":
        rows = r.long(); cols = r.long(); r.skip_arrays(rows * cols, 4)
        if op == "b":
            r.long(); r.long()
        for count in ((cols, rows) if op == "b" else (cols,)):
            r.long()
            for _ in range(max(count, 0)):
                r.take(max(r.long(), 0))
        if op == "r":
            r.take(1)
        r.skip_arrays(rows, 8)
    else:
        raise Cut()
