#!/usr/bin/python3
"""Writes engine/core/interface/arg_modes_routines.inc: the compiled routines
that S code reaches through .C, .Fortran and .Call, one line each, with the
headers (or, for a routine declared only in its source file, the
declaration itself) that give the compiler their prototypes.  The argument
modes are read off those prototypes by the compiler (arg_modes.cpp).

The engine's routines (and those of the graphics library libgrz, loaded
with it) are
  - those named in .C/.Fortran calls of library/ and tests/S,
  - those whose names are strings there and take only pointers to data,
  - every other exported routine taking only pointers to data (S code may
    build a routine's name at run time: "dqr" or "zqr",
    paste("S_", "row", "Maxs", "_", "double", sep = ""), and compiled code
    that embeds the engine names its routines too),
  - every exported routine that takes and returns S objects alone (what
    .Call reaches).
The shipped libraries that S code loads with dyn.load (libGLMX, the
pipeline kit's libraries, the model library) add every routine they export
that takes only pointers to data or only S objects.  Their prototypes are
copied into a namespace of each library's own, so that they can never clash
with the engine's names (the declarations are only read by decltype).

Run from the top of the tree: tools/argmodes/gen_arg_modes.py
With --check the file is not written: the exit status is 1 (and the
difference is printed) when the file is not what the sources give.
"""
import difflib
import os
import re
import sys

TARGET = 'engine/core/interface/arg_modes_routines.inc'

# The shipped libraries: the source folders of each, the export marks their
# sources use, and the file the library is built as.
LIBRARIES = [
    ('glmx', ['glmx'], 'libGLMX.so'),
    ('dqkbase', ['pipeline/base'], 'libdqkbase.so'),
    ('dqkeval', ['pipeline/eval'], 'libdqkeval.so'),
    ('dqkio', ['pipeline/io'], 'libdqkio.so'),
    ('dqkjava', ['pipeline/java'], 'libdqkjava.so'),
    ('dqkmisc', ['mining/matrix', 'mining/models'], 'libdqkmisc.so'),
    ('javasession', ['java/session'], 'libjavasession.so'),
]


# Shipped libraries none of whose exports S code can call through .C or
# .Call (their routines take values, not pointers): covered all the same, so
# that a call into one is refused rather than made.
COVERED_ONLY = ['libdataconv.so', 'libneunet.so']


def s_files(dirs):
    for d in dirs:
        for root, dirs_, files in os.walk(d):
            dirs_.sort()
            for f in sorted(files):
                if f.endswith('.S'):
                    yield open(os.path.join(root, f), errors='replace').read()


def c_sym(name):
    return name


def ftn_sym(name):
    return name.lower() + '_'


def read_sources(dirs, suffixes):
    out = {}
    for d in dirs:
        for root, dirs_, files in os.walk(d):
            dirs_.sort()
            for f in sorted(files):
                if f.endswith(suffixes):
                    p = os.path.join(root, f)
                    out[p] = open(p, errors='replace').read()
    return out


called, strings = set(), set()
for text in s_files(['library', 'tests/S']):
    for m in re.finditer(r'\.(C|Fortran)\(\s*"([A-Za-z0-9_.]+)"', text):
        called.add(c_sym(m.group(2)) if m.group(1) == 'C' else ftn_sym(m.group(2)))
    strings |= set(re.findall(r'"([A-Za-z_][A-Za-z0-9_]*)"', text))

sources = read_sources(['engine'], ('.h', '.cpp'))
# The graphics library is loaded with the engine; its routines are declared
# in its source files (GRZ_EXPORT) and listed like the engine's, as routines
# of libgrz.so.
grz_sources = {p: t.replace('GRZ_EXPORT', 'S_EXPORT') for p, t in read_sources(['graphlib'], ('.cpp',)).items()}
sources.update(grz_sources)

decl = re.compile(r'^(?:extern "C"\s+)?S_EXPORT\s+(?:\[\[\w+\]\]\s+)?([\w\s\*]*?)\b([A-Za-z_]\w*)\s*\(([^;{]*?)\)\s*'
                  r'(?:noexcept\s*)?[;{]', re.S | re.M)
# symbol -> [(path, declaration, parameters, return type)]
exported = {}
for p in sorted(sources):
    for m in decl.finditer(sources[p]):
        text = m.group(0)[:-1].rstrip()
        exported.setdefault(m.group(2), []).append((p, text + ';', m.group(3), m.group(1)))
# routines a header declares through a macro of its own: NAME(symbol), or
# NAME(kind, type) with the symbols pasted together from the arguments
for p in sorted(sources):
    if not p.endswith('.h'):
        continue
    for m in re.finditer(r'^[A-Z_]+\((\w+)\)\s*$', sources[p], re.M):
        exported.setdefault(m.group(1), []).append((p, '', '*', ''))
    for d in re.finditer(r'^#define (\w+)\(([\w, ]*)\)((?:[^\n]*\\\n)*[^\n]*)', sources[p], re.M):
        params = [q.strip() for q in d.group(2).split(',')]
        body = d.group(3).replace('\\\n', '\n')
        if '##' not in body:
            continue
        for use in re.finditer(r'^' + d.group(1) + r'\(([^)]*)\)\s*$', sources[p], re.M):
            args = [q.strip() for q in use.group(1).split(',')]
            text = body
            for q, a in zip(params, args):
                text = re.sub(r'\b' + q + r'\b', a, text)
            text = text.replace('##', '')
            for m in decl.finditer(text.replace('  S_EXPORT', '\nS_EXPORT')):
                exported.setdefault(m.group(2), []).append((p, m.group(0), m.group(3), m.group(1)))


def param_list(params):
    ps = [' '.join(q.split()) for q in params.split(',') if q.strip() and q.strip() != 'void']
    while ps and ps[-1].startswith('f_charlen'):
        ps.pop()
    return ps


DATA = re.compile(r'^(const )?(struct )?(double|float|long|s_int|f_int|int64_t|char|void|zc|f_dcomplex|'
                  r's_complex_struct) \*(?!\*)|^(const )?(struct )?(char|s_object|void) \*\*(?!\*)')
OBJECT = re.compile(r'^(struct )?s_object \*(?!\*)')


def pointers_only(params):
    """True when every parameter but trailing hidden lengths is a pointer to data."""
    return all(DATA.match(q) for q in param_list(params))


def objects_only(params, returns):
    """True for a routine that takes S objects alone and returns one: what .Call reaches."""
    return ' '.join(returns.split()) in ('s_object *', 's_object*', 'struct s_object *') and \
        all(OBJECT.match(q) for q in param_list(params))


BASIC_RETURN = re.compile(r'^(const )?(void|int|long|double|float|char|s_int|f_int|s_object|bool|boolean)( \*)*$')


def plain_declaration(places):
    """True when the routine's prototype can be copied or included without
    surprises: one header at most declares it, and a prototype copied from
    a source file returns a basic type."""
    headers = set(p for p, _, _, _ in places if p.endswith('.h'))
    if len(headers) > 1:
        return False
    if not headers:
        return bool(BASIC_RETURN.match(' '.join(places[0][3].replace('*', ' * ').split()).replace(' *', ' *')))
    return True


symbols = set(s for s in called if s in exported)
for s in strings:
    for sym in (c_sym(s), ftn_sym(s)):
        if sym in exported and pointers_only(exported[sym][0][2]):
            symbols.add(sym)
for sym, places in exported.items():
    p, _, params, returns = places[0]
    if params == '*' or not plain_declaration(places):
        continue
    if params.strip() not in ('', 'void') and pointers_only(params):
        symbols.add(sym)
    if objects_only(params, returns):
        symbols.add(sym)

headers, declarations = set(), []
for sym in sorted(symbols):
    places = exported[sym]
    hs = [p for p, _, _, _ in places if p.endswith('.h')]
    if hs:
        headers.add(hs[0])
    else:
        declarations.append(' '.join(places[0][1].split()))

# The shipped libraries' exports: a declaration marked by the library's
# export macro or by default visibility, and the kit's factories.
EXPORT_MARK = r'(?:GLMX_EXPORT|DQK_API|JS_EXPORT|__attribute__\(\(visibility\("default"\)\)\))'
lib_decl = re.compile(r'^[ \t]*(?:extern "C"\s+)?' + EXPORT_MARK + r'\s+'
                      r'(?:extern "C"\s+)?([\w\s\*]*?)\b([A-Za-z_]\w*)\s*\(([^;{()]*?)\)\s*(?:noexcept\s*)?[;{]',
                      re.S | re.M)
factory = re.compile(r'^DQK_FACTORY\((\w+)\)', re.M)
lib_routines = []  # (symbol, namespace, file, declaration)
for ns, dirs, lib_file in LIBRARIES:
    srcs = read_sources(dirs, ('.h', '.cpp'))
    found = {}
    for p in sorted(srcs):
        text = srcs[p]
        for m in lib_decl.finditer(text):
            returns, sym, params = ' '.join(m.group(1).split()), m.group(2), m.group(3)
            if returns.startswith(('class', 'struct')) or not returns:
                continue
            if not (pointers_only(params) or objects_only(params, returns)):
                continue
            if params.strip() in ('', 'void') and not objects_only(params, returns):
                continue
            ps = ', '.join(' '.join(q.split()) for q in params.split(',') if q.strip()) or 'void'
            returns = returns.strip()
            found.setdefault(sym, '%s%s%s(%s);' % (returns, '' if returns.endswith('*') else ' ', sym, ps))
        for m in factory.finditer(text):
            sym = 'dqk_s_create_' + m.group(1)
            found.setdefault(sym, 'void %s(void **out);' % sym)
    for sym in sorted(found):
        lib_routines.append((sym, ns, lib_file, found[sym]))

out = ['/* Generated by tools/argmodes/gen_arg_modes.py: do not edit by hand. */']
for h in sorted(headers):
    out.append('#include "%s"' % h[len('engine/'):])
out.append('')
out.append('/* Routines declared in their source files alone. */')
out += declarations
out.append('')
out.append('/* The shipped libraries\' routines, each library in a namespace of its own. */')
for ns, _, _ in LIBRARIES:
    ds = [d for s, n, f, d in lib_routines if n == ns]
    if ds:
        out.append('namespace s_lib_%s {' % ns)
        out += ds
        out.append('}  // namespace s_lib_%s' % ns)
out.append('')
out.append('/* The engine\'s routines (the graphics library\'s with the file it is built as). */')
out.append('#define S_ROUTINES(S_ROUTINE, S_FILE_ROUTINE) \\')
for s in sorted(symbols):
    if exported[s][0][0] in grz_sources:
        out.append('  S_FILE_ROUTINE(%s, "libgrz.so") \\' % s)
    else:
        out.append('  S_ROUTINE(%s) \\' % s)
out.append('')
out.append('/* The shipped libraries\' routines: namespace, symbol, the file of the library. */')
out.append('#define S_LIBRARY_ROUTINES(S_LIB_ROUTINE) \\')
for s, ns, f, _ in sorted(lib_routines):
    out.append('  S_LIB_ROUTINE(s_lib_%s, %s, "%s") \\' % (ns, s, f))
out.append('')
out.append('/* Shipped libraries whose routines S code cannot call. */')
out.append('#define S_COVERED_FILES(S_FILE) \\')
for f in COVERED_ONLY:
    out.append('  S_FILE("%s") \\' % f)
out.append('')
text = '\n'.join(out) + '\n'

missing = sorted(s for s in called if s not in exported and s not in set(r[0] for r in lib_routines))
if '--check' in sys.argv[1:]:
    have = open(TARGET).read() if os.path.exists(TARGET) else ''
    if have != text:
        sys.stdout.writelines(difflib.unified_diff(have.splitlines(True), text.splitlines(True), TARGET,
                                                   'what the sources give'))
        print('%s is out of date: run tools/argmodes/gen_arg_modes.py' % TARGET)
        sys.exit(1)
    sys.exit(0)
open(TARGET, 'w').write(text)
print('%d routines of the engine, %d of the shipped libraries; named but found nowhere: %s' %
      (len(symbols), len(lib_routines), ' '.join(missing)), file=sys.stderr)
