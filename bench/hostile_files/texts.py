#!/usr/bin/python3
"""Hostile text files given to the engine's text readers (not run by ctest).

Makes files with a NUL byte, invalid UTF-8 and lone bytes 0x80-0xFF, CR-only
and CRLF line ends, a line of 10^7 characters, no final newline, unclosed
quotes, a binary file, an empty file, a directory, and cut copies of a small
table at every byte; then runs each reader on each (scan with what = list,
sep, quote, skip past the end, nmax, flush; count.fields; readLines whole and
by n; readBin and readRaw with lying counts; parse(file = )) and prints what
it read back (print, cat, format, nchar, substring).  A session must end
normally (no "Internal error", no signal, no sanitizer report) within the
time limit, and the file must be unchanged by the read.

    bench/hostile_files/texts.py [BUILD]
"""
import hashlib, os, shutil, sys, tempfile
import harness

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
engine, env = harness.engine_of(build)

TABLE = b'name,x,y\n"a b",1,2.5\n"c""d",3,NA\n\'e\',4,-1e3\nf,5,6\n'

FILES = {
    "nul": b"a b\0c d\n1 2\n",
    "nul-first": b"\0\n1 2\n",
    "nul-quote": b'"ab\0cd" 1\n"e" 2\n',
    "utf": b"ab\xc3\n\xff\xfe x\n\x80\x81\x82\n\xe2\x82\n",
    "lone": bytes(range(0x80, 0x100)) + b"\n",
    "cr": b"1 2\r3 4\r5 6\r",
    "crlf": b"1 2\r\n3 4\r\n5 6\r\n",
    "long": b"x" * 10**7 + b"\n",
    "longfields": b" ".join([b"1"] * 10**6) + b"\n",
    "nofinal": b"1 2\n3 4",
    "bin": bytes(range(256)) * 64,
    "empty": b"",
    "quote": b'"abc def\n1 2\n',
    "squote": b"'abc\n",
    "backslash": b'"a\\\n"b\\777\\" 1\n',
    "table": TABLE,
}
for cut in range(1, len(TABLE)):
    FILES["table-cut%d" % cut] = TABLE[:cut]

CALLS = [
    'v <- scan(F, what = "")',
    'v <- scan(F)',
    'v <- scan(F, what = list("", 0, 0), sep = ",", skip = 1)',
    'v <- scan(F, what = list(name = "", x = 0, y = 0), sep = ",", quote = "\\"\'", skip = 1, flush = T)',
    'v <- scan(F, what = list("", ""), multi.line = T)',
    'v <- scan(F, what = "", skip = 1000)',
    'v <- scan(F, what = "", nmax = 1)',
    'v <- scan(F, what = "", n = 3, sep = "\\t")',
    'v <- scan(F, what = "", widths = c(1, 2, 100))',
    'v <- count.fields(F)',
    'v <- count.fields(F, sep = ",", skip = 100)',
    'v <- readLines(F)',
    'v <- readLines(file(F), n = 2)',
    'v <- readBin(F, "integer", n = 1000000000)',
    'v <- readBin(F, "character", n = 5)',
    'v <- readBin(F, "double", size = 4, n = 3)',
    'v <- readRaw(F, integer(0), n = 1e6)',
    'v <- parse(file = F)',
]
SHOW = 'if(is.character(v)) { print(v[1:min(3, length(v))]); cat(substring(v[1:min(3, length(v))], 1, 80), "\\n"); ' \
       'print(nchar(v)[1:min(3, length(v))]); print(format(v[1:min(3, length(v))])[1]) } else if(length(v) < 50) print(v)\n'


def main():
    base = tempfile.mkdtemp(prefix="hostile-texts-")
    fdir = os.path.join(base, "files")
    os.makedirs(fdir)
    for name, data in FILES.items():
        open(os.path.join(fdir, name), "wb").write(data)
    os.makedirs(os.path.join(fdir, "dir"))
    work = os.path.join(base, "w")
    os.makedirs(os.path.join(work, ".Data"))
    names = list(FILES) + ["dir"]
    faults = runs = 0
    for name in names:
        path = os.path.join(fdir, name)
        before = hashlib.sha1(open(path, "rb").read()).hexdigest() if name != "dir" else ""
        for call in CALLS:
            runs += 1
            text = 'F <- "%s"\n%s\n%s' % (path, call, SHOW)
            rc, out = harness.session(engine, env, work, text, timeout=60)
            bad = harness.faults(rc, out, ("Internal error", "AddressSanitizer", "runtime error", "Segmentation"))
            if name != "dir" and hashlib.sha1(open(path, "rb").read()).hexdigest() != before:
                bad.append("file changed")
            if bad:
                faults += 1
                print("%s | %s: %s" % (name, call, "; ".join(bad)))
                print("   " + out.strip().replace("\n", "\n   ")[:800])
    print("%d runs, %d with faults" % (runs, faults))
    shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
