"""XLSX workbooks of about 1 KB that once cost gigabytes, each read by
dcvconv under a 256 MB address-space limit: a cell in row 100,000,000
(the row table was sized by the row number) is a corrupt file, said so;
so is a cell beyond column XFD; a sheet member that claims 1 GiB (the
buffer was sized by the claim) is refused as damaged; rows of one cell at
column XFD, or spanning 16,384 columns (each row was an array of 16,384
cells), read in a few megabytes and give their values.  The workbooks are
written with Python's zipfile.  Usage: xlsx_memory_check.py DCVCONV"""
import io
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

DCVCONV = sys.argv[1]
LIMIT = 256 << 20
failures = []
tmp = tempfile.mkdtemp()
NS = ('xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
WORKBOOK = '<workbook %s><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % NS
RELS = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="t" Target="worksheets/sheet1.xml"/></Relationships>')


def workbook(name, rows_xml):
    b = io.BytesIO()
    with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr('xl/workbook.xml', WORKBOOK)
        z.writestr('xl/_rels/workbook.xml.rels', RELS)
        z.writestr('xl/worksheets/sheet1.xml', '<worksheet %s><sheetData>%s</sheetData></worksheet>' % (NS, rows_xml))
    data = b.getvalue()
    path = os.path.join(tmp, name)
    open(path, 'wb').write(data)
    return path, data


def limited():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))


# A program of the address-checked build reserves terabytes of address
# space for the sanitizer: the cap becomes the sanitizer's largest
# allocation (a quarter of it), beyond which an allocation fails as under it.
with open(DCVCONV, 'rb') as f:
    SANITIZED = b'libasan.so' in f.read()
ENV = dict(os.environ)
if SANITIZED:
    ENV['ASAN_OPTIONS'] = 'detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=%d' % (LIMIT >> 22)


def run(path, *args):
    return subprocess.run([DCVCONV] + list(args) + ['54', path], capture_output=True, text=True,
                          preexec_fn=None if SANITIZED else limited, env=ENV, timeout=120)


def check(what, r, want_rc, want_text):
    out = r.stdout + r.stderr
    if (r.returncode == 0) != (want_rc == 0) or r.returncode < 0 or want_text not in out:
        failures.append('%s: exit %d, wanted %s and %r:\n%s' % (what, r.returncode, want_rc, want_text, out[-600:]))


# The cell of row 100,000,000.
path, data = workbook('far_row.xlsx', '<row r="1"><c r="A1"><v>1</v></c></row>'
                                      '<row r="100000000"><c r="A100000000"><v>2</v></c></row>')
assert len(data) < 1200, len(data)
check('row 100,000,000', run(path), 1,
      'Invalid Excel file -- a row beyond row 1048576 in xl/worksheets/sheet1.xml')
# the last row the format has is read, with its value
path, data = workbook('last_row.xlsx', '<row r="1"><c r="A1"><v>1</v></c></row>'
                                       '<row r="1048576"><c r="A1048576"><v>2</v></c></row>')
r = run(path, '-r', 'A1048570:A1048576')
check('row 1,048,576', r, 0, 'rec\t0:2\n')
# a column beyond XFD (the format's last)
path, data = workbook('far_col.xlsx', '<row r="1"><c r="XFE1"><v>1</v></c></row>')
check('column XFE', run(path), 1, 'Invalid Excel file -- a cell beyond column XFD in xl/worksheets/sheet1.xml')

# A sheet member that claims 1 GiB - 1 bytes when it inflates to a few
# hundred: its sizes in the local header and the central directory say so.
path, data = workbook('claim.xlsx', '<row r="1"><c r="A1"><v>1</v></c></row>')
data = bytearray(data)
name = b'xl/worksheets/sheet1.xml'
claim = (1 << 30) - 1
at = 0
while True:
    at = data.find(b'PK\x03\x04', at)
    if at < 0:
        break
    n, m = struct.unpack_from('<HH', data, at + 26)
    if data[at + 30:at + 30 + n] == name:
        struct.pack_into('<I', data, at + 22, claim)
    at += 4
at = 0
while True:
    at = data.find(b'PK\x01\x02', at)
    if at < 0:
        break
    n = struct.unpack_from('<H', data, at + 28)[0]
    if data[at + 46:at + 46 + n] == name:
        struct.pack_into('<I', data, at + 24, claim)
    at += 4
open(path, 'wb').write(bytes(data))
check('a member claiming 1 GiB', run(path), 1, 'Error reading Excel stream: xl/worksheets/sheet1.xml')

# Rows of one cell at column XFD, and rows that span 16,384 columns.
path, data = workbook('wide.xlsx', '<row><c r="XFD1"><v>7</v></c></row>' * 3000)
assert len(data) < 1200, len(data)
r = run(path)
check('3,000 rows of a cell at XFD', r, 0, 'dict\t0\tC16384\t')
if r.stdout.count('rec\t0:7\n') != 3000:
    failures.append('3,000 rows of a cell at XFD: %d values' % r.stdout.count('rec\t0:7\n'))
path, data = workbook('spans.xlsx', '<row spans="1:16384"><c><v>5</v></c></row>' * 3000)
assert len(data) < 1200, len(data)
r = run(path, '-r', 'A1:B3')
check('3,000 rows spanning 16,384 columns', r, 0, 'rec\t0:5\nrec\t0:5\nrec\t0:5\nend')

shutil.rmtree(tmp)
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
