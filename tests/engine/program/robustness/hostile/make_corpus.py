#!/usr/bin/python3
"""Writes the corpus of hostile object files: each file is sound byte by
byte (every count and offset within the file) but holds a value no session
could have made.  The engine must refuse each when it reads it, with a
"Bad object" message, and go on.

Usage: make_corpus.py DIR     (writes one file per case into DIR)

The files are kept in the repository (corpus/); this script documents how
each was made and remakes them.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "core", "databases"))
from sobj import INT_NA, Obj, Writer  # noqa: E402


def ints(*v):
    return Obj("integer", 2, list(v))


def dbl(*v):
    return Obj("numeric", 4, list(v))


def chars(*v):
    return Obj("character", 5, list(v))


def name(t):
    return Obj("name", 257, [t])


def lst(*children, cls="list"):
    return Obj(cls, 6, children=list(children))


def struct_(cls, *children):
    return Obj(cls, 21, children=list(children))


def matrix(data, dim, dimnames=None):
    ch = [(".Data", data), (".Dim", dim)]
    if dimnames is not None:
        ch.append((".Dimnames", dimnames))
    return struct_("matrix", *ch)


CASES = {
    # a structure with no data part at all
    "structure_empty": Obj("structure", 21, children=[], length=0),
    "matrix_empty": Obj("matrix", 21, children=[], length=0),
    # the data part of a structure is not its first component
    "structure_no_data": struct_("structure", ("foo", chars("bar"))),
    # a compact string whose data are complex numbers, or too short a list
    "string_complex": Obj("string", 7, [(1.0, 2.0), (3.0, 4.0)]),
    "string_short": lst(("", ints(1, 2)), cls="string"),
    "string_codes_char": lst(("", chars("a")), ("", Obj("raw", 9, [97, 0])),
                             ("", ints(0)), ("", ints()), cls="string"),
    # dimensions of the wrong mode, or not matching the data
    "dim_character": matrix(ints(1, 2, 3, 4), chars("2", "2")),
    "dim_list": matrix(ints(1, 2, 3, 4), lst(("", ints(2)), ("", ints(2)))),
    "dim_product": matrix(ints(1, 2, 3, 4), ints(3, 3)),
    "dim_negative": matrix(ints(1, 2, 3, 4), ints(-2, -2)),
    "dim_na": matrix(ints(1, 2, 3, 4), ints(INT_NA, 2)),
    "dimnames_numeric": matrix(ints(1, 2, 3, 4), ints(2, 2), dbl(1, 2)),
    "dimnames_short": matrix(ints(1, 2, 3, 4), ints(2, 2), lst(("", chars("a", "b")))),
    "dimnames_length": matrix(ints(1, 2, 3, 4), ints(2, 2),
                              lst(("", chars("a", "b", "c")), ("", chars("c", "d")))),
    "dimnames_element_numeric": matrix(ints(1, 2, 3, 4), ints(2, 2),
                                       lst(("", dbl(1, 2)), ("", chars("c", "d")))),
    # names that do not fit the vector
    "names_length": struct_("named", (".Data", ints(1, 2, 3)), (".Names", chars("a"))),
    "names_numeric": struct_("named", (".Data", ints(1, 2)), (".Names", dbl(1, 2))),
    # functions with a part missing or of the wrong kind
    "function_empty": Obj("function", 301, children=[], length=0),
    "function_no_body": Obj("function", 301, children=[("x", Obj("missing", 299, []))]),
    "function_body_missing": Obj("function", 301, children=[("x", Obj("missing", 299, [])),
                                                            ("", Obj("missing", 299, []))]),
    "function_formal_unnamed": Obj("function", 301, children=[("", ints(1)), ("", name("x"))]),
    # calls and names that cannot be evaluated
    "call_empty": Obj("call", 300, children=[], length=0),
    "call_numeric_function": Obj("call", 300, children=[("", dbl(1)), ("", ints(2))]),
    "name_empty": Obj("name", 257, [""]),
    # a data part of a language mode that holds itself a list
    "data_mode_302": struct_("structure", (".Data", Obj("unknown", 302, children=[
        ("", lst(("", ints(1)))), ("", ints(2))])), ("foo", chars("x"))),
    "unknown_mode": Obj("thing", 999, [], length=0),
    # class and mode that do not go together
    "integer_as_character": Obj("integer", 5, ["a", "b"]),
    "numeric_as_list": Obj("numeric", 6, children=[("", ints(1))]),
    "logical_value_7": Obj("logical", 1, [7, 0]),
    # a factor whose codes point past its levels
    "factor_codes": struct_("factor", (".Data", ints(1, 5, 2)), (".Label", chars("a", "b"))),
    # a time series whose tsp does not fit
    "ts_tsp": struct_("ts", (".Data", dbl(1, 2, 3)), (".Tsp", dbl(1, 2))),
}


def shared_bomb(levels=30):
    """A list of two components whose values both lie at one position, that
    position holding the same shape again, levels deep: a small file that
    expands to 2**levels leaves."""
    w = Writer()
    b = w.b
    b += b"\0S V4-M" + bytes([3 | 0x40])
    cls = b"list\0"
    b += struct.pack("<i", len(cls)) + cls
    w.pad(8)
    w.long(6)
    w.long(2)

    def level(k):
        # component block of a list of two, both values at the next block
        block = b"list\0list\0" if k > 0 else b"integer\0integer\0"
        w.long(len(block))
        w.put(block)
        w.long(0)  # no names
        mode = 6 if k > 0 else 2
        w.long(mode)
        w.long(mode)
        w.long(2 if k > 0 else 1)
        w.long(2 if k > 0 else 1)
        at = len(w.b)
        w.long(0)
        w.long(0)
        w.pad(8)
        nxt = len(w.b)
        w.b[at:at + 16] = struct.pack("<qq", nxt, nxt)
        if k > 0:
            level(k - 1)
        else:
            w.long(42)

    level(levels)
    return bytes(w.b)


def main(out):
    os.makedirs(out, exist_ok=True)
    for nm, obj in CASES.items():
        with open(os.path.join(out, nm), "wb") as f:
            f.write(Writer().file(obj))
    with open(os.path.join(out, "shared_positions"), "wb") as f:
        f.write(shared_bomb())


if __name__ == "__main__":
    main(sys.argv[1])
