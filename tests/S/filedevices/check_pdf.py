#!/usr/bin/python3
"""Independent reader of the PDF device's documents, for the transcripts.

check_pdf.py structure FILE  -- objects in file order, trailer size, whether every
    cross-reference entry gives its object's offset, whether every /Length object
    equals its stream's bytes, and the font objects.
check_pdf.py image FILE      -- the bytes of each inline image, ASCII85-decoded by
    Python's base64.a85decode, as hexadecimal.
check_pdf.py ops FILE PAGE   -- the content stream of a page, one operator line each.
"""
import base64
import re
import sys


def objects(data):
    return [(int(m.group(1)), m.start()) for m in re.finditer(rb"(?m)^(\d+) 0 obj\n", data)]


def structure(data):
    objs = objects(data)
    print("order", " ".join(str(n) for n, _ in objs))
    size = int(re.search(rb"/Size (\d+)", data).group(1))
    print("size", size)
    start = int(re.search(rb"startxref\n(\d+)\n%%EOF\n$", data).group(1))
    assert data[start:start + 5] == b"xref\n"
    lines = data[start:].split(b"\n")
    entries = lines[3:3 + size - 1]
    pos = dict(objs)
    ok = all(len(e) == 19 and int(e[:10]) == pos[i + 1] for i, e in enumerate(entries))
    print("xref", "ok" if ok and len(entries) == len(objs) else "BAD")
    good = True
    for m in re.finditer(rb"(?m)^(\d+) 0 obj\n<<\n/Length (\d+) 0 R\n>>\nstream\r\n", data):
        body_start = m.end()
        end = data.index(b"endstream\n", body_start)
        n = int(re.search(rb"(?m)^%s 0 obj\n(\d+)\n" % m.group(2), data).group(1))
        good = good and n == end - body_start
    print("lengths", "ok" if good else "BAD")
    for m in re.finditer(rb"(?m)^(\d+) 0 obj\n<<\n/Type /Font\n/Subtype /Type1\n/Name /F(\d+)\n"
                         rb"/BaseFont /([A-Za-z-]+)\n(/Encoding 5 0 R\n)?>>", data):
        print("font", m.group(1).decode(), "F" + m.group(2).decode(), m.group(3).decode(),
              "encoded" if m.group(4) else "plain")


def image(data):
    for m in re.finditer(rb"ID\n(.*?~>)\nEI\n", data, re.S):
        print(base64.a85decode(m.group(1), adobe=True).hex())


def ops(data, page):
    streams = re.findall(rb"stream\r\n(.*?)endstream\n", data, re.S)
    sys.stdout.write(streams[page - 1].decode("latin-1"))


data = open(sys.argv[2], "rb").read()
{"structure": lambda: structure(data), "image": lambda: image(data),
 "ops": lambda: ops(data, int(sys.argv[3]))}[sys.argv[1]]()
