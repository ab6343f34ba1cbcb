#!/usr/bin/python3
"""Writes S code that draws on the Java graphics device at random with hostile values.

    gen_sdevice.py SEED N > device.S

Device settings that are wrong or extreme, coordinates with NA, NaN, the
infinities, -0 and 1e308, empty and million-point vectors, texts with
control bytes, bytes of no UTF-8 sequence and 2000 characters, images of
zero and a million cells, and plots of the same values.  (The JDK's text
layout reports JNI warnings of its own for each glyph under -Xcheck:jni,
which makes a text of 10^5 characters take minutes; a million random
crossing segments take Java2D's rasterizer as long, so the million points
are in order.)  Each line is an S
call of its own (an S error ends only that line); the last line prints
"device done", which run.sh looks for.
"""
import random
import sys

seed, n = int(sys.argv[1]), int(sys.argv[2])
g = random.Random(seed)
NUMS = ['0.5', 'NA', 'NaN', 'Inf', '-Inf', '-0.0', '1e308', '-1e308', '5e-324', 'numeric(0)', 'c(0.1, NA, 0.9)',
        'seq(0, 1, length = 1e6)', 'c(0.2, Inf, 0.3)', '2^31', '-2^31', 'c(NaN, NaN)', '1:3', 'T', '"a"', 'NULL']
TEXTS = ['"abc"', '""', '"\\001\\002\\t\\n"', '"\\377\\376"', '"\\360\\237\\230\\200 \\344\\270\\255"',
         'paste(rep("w", 2000), collapse = "")', 'NA', 'character(0)', 'c("a", "b", NA)', '"\\355\\240\\200"']
SETTINGS = ['"width=800"', '"height=600"', '"width=-1"', '"width=0"', '"height=1e12"', '"width=abc"',
            '"title=Gr\\303\\274\\303\\237e"', '"title=\\377"', 'paste0("title=", paste(rep("t", 1e5), collapse = ""))',
            '"nosuch=1"', '"="', '""', 'NA', '"width=2147483648"', '"height=-2147483648"']
LTY = ['1', '2', '0', '-1', '1e9', 'NA', '6']

def num():
    return g.choice(NUMS)

out = ['java.graph(c(%s))' % ', '.join(g.choice(SETTINGS) for _ in range(g.randint(0, 3))),
       'java.graph(c("width=640", "height=480"))']
for k in range(n):
    r = g.randrange(13)
    if r == 0: out.append('.Lines(%s, %s)' % (num(), num()))
    elif r == 1: out.append('.Polygon(%s, %s)' % (num(), num()))
    elif r == 2: out.append('.Marks(%s, %s, %s)' % (num(), num(), g.choice(['16', '0', '-1', '1e9', 'NA', '255'])))
    elif r == 3: out.append('.Text(%s, %s, %s)' % (num(), num(), g.choice(TEXTS)))
    elif r == 4:
        w, h = g.choice([(2, 2), (0, 0), (1000, 1000), (3, 1), (-1, 2)])
        out.append('.Image(c(0.1, 0.2, 0.3), c(0.1, 0.2, 0.3), %s, %d, %d, %s)'
                   % (g.choice(['1:%d' % max(w * h, 1), 'rep(NA, %d)' % max(w * h, 1), 'numeric(0)', 'c(-5, 1e9)']),
                      w, h, g.choice(['-1', '0', '1', 'NA'])))
    elif r == 5: out.append('set.am(%s, %s)' % (g.choice(['10', '1', '0', '-1', '1e9', 'NA']), g.choice(LTY)))
    elif r == 6: out.append('plot(%s, %s, main = %s)' % (num(), num(), g.choice(TEXTS)))
    elif r == 7: out.append('title(%s, %s)' % (g.choice(TEXTS), g.choice(TEXTS)))
    elif r == 8: out.append('par(cex = %s, lwd = %s, lty = %s, col = %s)'
                            % (g.choice(['1', '0', '1e6', 'NA', '-1']), g.choice(['1', '0', '1e6', 'NA']),
                               g.choice(LTY), g.choice(['1', '0', '-1', '1e9', 'NA', '"red"', '"nosuch"'])))
    elif r == 9: out.append('text(%s, %s, %s, srt = %s)' % (num(), num(), g.choice(TEXTS), num()))
    elif r == 10: out.append('.Clear()')
    elif r == 11: out.append('abline(%s, %s)' % (num(), num()))
    else: out.append('frame()')
out.append('dev.off()')
out.append('java.graph(c(%s)); dev.off()' % g.choice(SETTINGS))
out.append('cat("device done\\n")')
print('\n'.join(out))
