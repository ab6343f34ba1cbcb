#!/usr/bin/python3
"""Record walker for Windows Metafiles (placeable header) and Enhanced
Metafiles, written from the file layouts alone.

  check_metafile.py check FILE...      'ok NAME' or 'bad NAME: reason' per file
  check_metafile.py header FILE        the header fields, one per line
  check_metafile.py records FILE       one line per record: name and parameters
  check_metafile.py texts FILE         each text record: size and its characters in hex
  check_metafile.py xs FILE NAME       the x coordinates of each record of that name
"""
import struct
import sys

WMF_NAMES = {
    0x0000: 'EOF', 0x001E: 'SaveDC', 0x0102: 'SetBkMode', 0x0103: 'SetMapMode', 0x0127: 'RestoreDC',
    0x012D: 'SelectObject', 0x012E: 'SetTextAlign', 0x01F0: 'DeleteObject', 0x0209: 'SetTextColor',
    0x020B: 'SetWindowOrg', 0x020C: 'SetWindowExt', 0x02FA: 'CreatePenIndirect',
    0x02FB: 'CreateFontIndirect', 0x02FC: 'CreateBrushIndirect', 0x0324: 'Polygon', 0x0325: 'Polyline',
    0x041B: 'Rectangle', 0x041F: 'SetPixel', 0x0521: 'TextOut',
}
EMF_NAMES = {
    1: 'HEADER', 3: 'POLYGON', 4: 'POLYLINE', 9: 'SETWINDOWEXTEX', 10: 'SETWINDOWORGEX',
    11: 'SETVIEWPORTEXTEX', 14: 'EOF', 15: 'SETPIXELV', 17: 'SETMAPMODE', 18: 'SETBKMODE',
    22: 'SETTEXTALIGN', 24: 'SETTEXTCOLOR', 33: 'SAVEDC', 34: 'RESTOREDC', 37: 'SELECTOBJECT',
    38: 'CREATEPEN', 39: 'CREATEBRUSHINDIRECT', 40: 'DELETEOBJECT', 43: 'RECTANGLE',
    82: 'EXTCREATEFONTINDIRECTW', 84: 'EXTTEXTOUTW',
}


class Bad(Exception):
    pass


def kind(data):
    if data[:4] == b'\xd7\xcd\xc6\x9a':
        return 'wmf'
    if data[:4] == b'\x01\x00\x00\x00' and data[40:44] == b' EMF':
        return 'emf'
    raise Bad('neither a placeable WMF nor an EMF')


def words(data, off, n):
    return list(struct.unpack_from('<%dh' % n, data, off))


def walk_wmf(data):
    if len(data) < 40 or len(data) % 2:
        raise Bad('short or odd length')
    w = struct.unpack_from('<10H', data, 0)
    ck = 0
    for v in w:
        ck ^= v
    if ck != struct.unpack_from('<H', data, 20)[0]:
        raise Bad('placeable checksum')
    hdr = dict(zip(['type', 'hsize', 'version', 'size', 'nobjects', 'maxrecord', 'nparams'],
                   struct.unpack_from('<HHHIHIH', data, 22)))
    hdr['bounds'] = struct.unpack_from('<4h', data, 6)
    hdr['inch'] = struct.unpack_from('<H', data, 14)[0]
    if hdr['type'] != 1 or hdr['hsize'] != 9 or hdr['version'] != 0x300:
        raise Bad('metafile header')
    if hdr['size'] != (len(data) - 22) // 2:
        raise Bad('size %d words, file has %d' % (hdr['size'], (len(data) - 22) // 2))
    off, recs, biggest, live = 40, [], 0, {}
    while off < len(data):
        if off + 6 > len(data):
            raise Bad('record head past the end')
        size, fn = struct.unpack_from('<IH', data, off)
        if size < 3 or off + 2 * size > len(data):
            raise Bad('record size %d at %d' % (size, off))
        if fn not in WMF_NAMES:
            raise Bad('unknown function %04x' % fn)
        name = WMF_NAMES[fn]
        params = words(data, off + 6, size - 3)
        biggest = max(biggest, size)
        if name in ('Polyline', 'Polygon') and size != 2 * params[0] + 4:
            raise Bad('%s count' % name)
        if name == 'TextOut' and size != (params[0] + 1) // 2 + 6:
            raise Bad('TextOut size')
        if name.startswith('Create'):
            slot = 0
            while slot in live:
                slot += 1
            live[slot] = name
        if name == 'SelectObject' and params[0] not in live:
            raise Bad('select of a missing object %d' % params[0])
        if name == 'DeleteObject':
            if params[0] not in live:
                raise Bad('delete of a missing object %d' % params[0])
            del live[params[0]]
        recs.append((name, size, params, data[off:off + 2 * size]))
        off += 2 * size
        if name == 'EOF':
            break
    if off != len(data) or not recs or recs[-1][0] != 'EOF' or data[-6:] != b'\x03\x00\x00\x00\x00\x00':
        raise Bad('no end record at the end')
    if biggest != hdr['maxrecord']:
        raise Bad('largest record %d, header says %d' % (biggest, hdr['maxrecord']))
    return hdr, recs


def walk_emf(data):
    if len(data) < 108:
        raise Bad('short')
    f = struct.unpack_from('<II4i4iIIIIHHIII2i2iIII2i', data, 0)
    hdr = {'type': f[0], 'size': f[1], 'bounds': f[2:6], 'frame': f[6:10], 'version': f[11],
           'bytes': f[12], 'records': f[13], 'handles': f[14], 'device': f[19:21], 'mm': f[21:23],
           'micrometres': f[26:28]}
    if hdr['type'] != 1 or hdr['size'] != 108:
        raise Bad('header record')
    if hdr['bytes'] != len(data):
        raise Bad('header says %d bytes, file has %d' % (hdr['bytes'], len(data)))
    off, recs = 0, []
    while off < len(data):
        if off + 8 > len(data):
            raise Bad('record head past the end')
        t, size = struct.unpack_from('<II', data, off)
        if size < 8 or size % 4 or off + size > len(data):
            raise Bad('record size %d at %d' % (size, off))
        if t not in EMF_NAMES:
            raise Bad('unknown record type %d' % t)
        name = EMF_NAMES[t]
        body = data[off + 8:off + size]
        params = list(struct.unpack_from('<%di' % (len(body) // 4), body, 0))
        if name in ('POLYLINE', 'POLYGON') and size != 28 + 8 * params[4]:
            raise Bad('%s count' % name)
        if name == 'EXTTEXTOUTW' and size != (76 + 2 * params[9] + 3) // 4 * 4:
            raise Bad('EXTTEXTOUTW size')
        if name == 'EXTCREATEFONTINDIRECTW' and size != 332:
            raise Bad('font record size')
        if name in ('CREATEPEN', 'CREATEBRUSHINDIRECT', 'EXTCREATEFONTINDIRECTW', 'SELECTOBJECT',
                    'DELETEOBJECT') and not 0 < params[0] < hdr['handles']:
            raise Bad('object index %d outside 1..%d' % (params[0], hdr['handles'] - 1))
        recs.append((name, size, params, data[off:off + size]))
        off += size
        if name == 'EOF':
            break
    if off != len(data) or recs[-1][0] != 'EOF' or recs[-1][1] != 20:
        raise Bad('no end record at the end')
    if len(recs) != hdr['records']:
        raise Bad('header says %d records, file has %d' % (hdr['records'], len(recs)))
    return hdr, recs


def walk(path):
    data = open(path, 'rb').read()
    return (walk_wmf if kind(data) == 'wmf' else walk_emf)(data)


def main():
    cmd, files = sys.argv[1], sys.argv[2:]
    if cmd == 'check':
        for p in files:
            try:
                walk(p)
                print('ok', p)
            except Bad as e:
                print('bad %s: %s' % (p, e))
    elif cmd == 'header':
        hdr, _ = walk(files[0])
        for k in sorted(hdr):
            print(k, hdr[k])
    elif cmd == 'records':
        _, recs = walk(files[0])
        for name, size, params, _ in recs:
            if name in ('TextOut', 'EXTTEXTOUTW'):
                print(name, size)
            else:
                print(name, size, ' '.join(str(v) for v in params[:12]))
    elif cmd == 'texts':
        _, recs = walk(files[0])
        for name, size, params, raw in recs:
            if name == 'TextOut':
                n = params[0]
                print(name, size, raw[8:8 + n].hex(' '))
            elif name == 'EXTTEXTOUTW':
                n = params[9]
                print(name, size, raw[76:76 + 2 * n].hex(' '))
    elif cmd == 'xs':
        _, recs = walk(files[0])
        for name, size, params, _ in recs:
            if name == files[1]:
                pts = params[1:] if name in ('Polyline', 'Polygon') else params[5:]
                print(' '.join(str(v) for v in pts[0::2]))


if __name__ == '__main__':
    main()
