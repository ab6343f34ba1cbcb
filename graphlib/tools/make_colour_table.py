#!/usr/bin/python3
"""Writes library/main/zz_graphlib_colours.S: the colour-name table that S
code installs in the graphics library at its first use, made from the X11
colour database of Debian (/usr/share/X11/rgb.txt, package x11-common).

The one-word names are taken, lower-cased, without the distribution's own
addition "DebianRed": 657 names, sorted as the library compares names (byte
order of the lower-cased names), each with its opaque colour string.
Run from the top of the tree: graphlib/tools/make_colour_table.py
"""
table = {}
for line in open('/usr/share/X11/rgb.txt'):
    f = line.split()
    if len(f) != 4 or not f[0].isdigit() or f[3] == 'DebianRed':
        continue
    r, g, b = (int(v) for v in f[:3])
    table.setdefault(f[3].lower(), '#%02X%02X%02XFF' % (r, g, b))
names = sorted(table)
assert len(names) == 657, len(names)
out = ['# The colour names of the graphics library: the one-word names of the X11',
       '# colour database, lower-cased, in the order the library searches them.',
       '# Written by graphlib/tools/make_colour_table.py.',
       '.grz.colour.table <- c(']
rows = ['\t"%s" = "%s"' % (n, table[n]) for n in names]
out.append(',\n'.join(rows) + ')')
open('library/main/zz_graphlib_colours.S', 'w').write('\n'.join(out) + '\n')
