"""Pieces shared by the brushing and spinning tests."""


def hook(dev, code, xv, m):
    dev.op("h")
    dev.long(code, len(xv))
    dev.floats(xv)
    dev.long(m)
    dev.floats([0.0] * m)
    assert dev.byte() == "h"
    dev.read_floats(dev.read_long())
    return dev.read_floats(dev.read_long())


def canvas_id(dev):
    val = hook(dev, 171, [], 2)
    return int(val[0]) * 65536 + int(val[1])


def labels(d, names):
    """A label block: the total length, then each label's length and bytes (with the NUL)."""
    bs = [n.encode() + b"\0" for n in names]
    d.long(sum(len(b) for b in bs))
    for b in bs:
        d.long(len(b))
        d.send(b)
