# Prints an S transcript that writes random texts with writeLines, cat, a
# connection written in two calls, a pipe and a sink, and reads each file
# back as bytes (readBin), printing its size and a weighted byte sum; with
# --expect, the output a correct session prints, from a model of the bytes.
#   /usr/bin/python3 write_model.py SEED CASES > x.S
#   /usr/bin/python3 write_model.py SEED CASES --expect > x.Sout
import random, sys
seed, cases = int(sys.argv[1]), int(sys.argv[2])
expect = '--expect' in sys.argv
R = random.Random(seed)
def sq(s):
    out = '"'
    for ch in s:
        o = ord(ch)
        if ch == '"': out += '\\"'
        elif ch == '\\': out += '\\\\'
        elif ch == '\n': out += '\\n'
        elif ch == '\r': out += '\\r'
        elif ch == '\t': out += '\\t'
        elif o < 32: out += '\\%03o' % o
        else: out += ch
    return out + '"'
pieces = ['a', 'b', 'Z', ' ', ',', '\t', 'é', 'ß', '€', '日', '😀', '\n', '\r', '"', '\\', 'x' * 70]
def text(short):
    k = R.choice([0, 0, 1, 2, 5, 20] if short else [0, 0, 1, 2, 5, 20, 63, 64, 65, 100, 200, 1000, 4100])
    return ''.join(R.choice(pieces) for _ in range(k))[:k * 3]
seps = ['\n', '', '\r\n', ',', ' ', '\t', 'ab', '\n\n', 'x' * 15, 'y' * 16, 'z' * 17, '—', '\n' * 3]
prog, out = [], []
def summary(b):
    return '%d %d ' % (len(b), sum((i + 1) * c for i, c in enumerate(b)) % 1000003)
for r in range(cases):
    n = R.choice([0, 1, 2, 3, 10, 30, 300])
    x = [None if R.random() < 0.08 else text(n >= 30) for _ in range(n)]
    sep = R.choice(seps)
    prog.append('x <- ' + ('c(' + ', '.join('NA' if v is None else sq(v) for v in x) + ')' if n else 'character(0)'))
    f = 'w%d' % r
    form = R.choice(['file', 'con', 'pipe', 'sink', 'cat'])
    h = n // 2
    if form == 'file':
        prog.append('writeLines(x, "%s", sep = %s)' % (f, sq(sep)))
    elif form == 'con':
        prog.append('con <- file("%s", "w"); writeLines(x[%s], con, sep = %s); writeLines(x[%s], con, sep = %s); invisible(close(con))'
                    % (f, '0' if h == 0 else '1:%d' % h, sq(sep), '0' if h == n else '%d:%d' % (h + 1, n), sq(sep)))
    elif form == 'pipe':
        prog.append('con <- pipe("cat > %s", "w"); writeLines(x, con, sep = %s); invisible(close(con))' % (f, sq(sep)))
    elif form == 'sink':
        prog.append('sink("%s"); writeLines(x, sep = %s); sink()' % (f, sq(sep)))
    else:
        prog.append('cat(x, file = "%s", sep = %s)' % (f, sq(sep)))
    texts = ['NA' if v is None else v for v in x]
    if form == 'cat':
        # the separator between items; a final newline when it holds one
        b = (sep.join(texts) + ('\n' if '\n' in sep else '')).encode()
    else:
        b = ''.join(t + sep for t in texts).encode()
    if b:
        prog.append('b <- readBin("%s", "integer", n = %d, size = 1, signed = F); cat(length(b), sum(b * seq(along = b)) %%%% 1000003, "\\n")' % (f, len(b) + 10))
    else:  # (reading past the end is an error for readBin): an empty file has no lines
        prog.append('cat(length(readLines("%s")), 0, "\\n")' % f)
    out.append(summary(b))
    if sep == '\n' and form != 'cat' and not any('\n' in t or '\r' in t for t in texts):
        prog.append('y <- readLines("%s"); cat(length(y), identical(y, {x[is.na(x)] <- "NA"; x}), "\\n")' % f)
        out.append('%d TRUE ' % n)
print('\n'.join(out) if expect else '\n'.join(prog))
