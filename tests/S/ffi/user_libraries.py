#!/usr/bin/python3
"""A user's own C and Fortran routines, compiled here with gcc and gfortran
into a scratch folder, loaded with dyn.load and called through .C,
.Fortran and .Call at the edges of the interface:

- a library whose calls name a routine that no loaded library defines: it
  is loaded with a warning naming the routine, its routines are refused
  with an error while the routine is missing (before, the first call ended
  the session: "symbol lookup error", exit status 127), and they run once a
  library that defines it is loaded;
- arguments declared with CLASSES: data of another basic mode arrive
  coerced to the declared one (before, integers declared "double" reached
  the routine as integers and it read them as doubles).

The expected session is worked out from the routines' arithmetic and the
interface's messages.

    user_libraries.py <Vorel> <SHOME>
"""
import difflib
import os
import shutil
import subprocess
import sys
import tempfile

vorel, shome = sys.argv[1:3]

SOURCES = {
    'undef.c': r'''
extern void provided_later(double *);
void callsundef(double *x) { provided_later(x); }
void alsohere(double *x) { *x = 2; }
''',
    'prov.c': r'''
void provided_later(double *x) { *x = 42; }
''',
    'fundef.f': '''
      subroutine fcall(x)
      double precision x
      call fnowhere(x)
      end
''',
    'addone.c': r'''
#include <stdint.h>
void addone(double *x, int64_t *n) { for (int64_t i = 0; i < *n; i++) x[i] += 1; }
''',
    'fadd.f': '''
      subroutine fadd(x, n)
      integer n
      double precision x(n)
      do 10 i = 1, n
        x(i) = x(i) + 1
10    continue
      end
''',
}

BUILD = [
    ['gcc', '-shared', '-fPIC', '-o', 'libundef.so', 'undef.c'],
    ['gcc', '-shared', '-fPIC', '-o', 'libprov.so', 'prov.c'],
    ['gfortran', '-shared', '-fPIC', '-fdefault-integer-8', '-o', 'libfundef.so', 'fundef.f'],
    ['gcc', '-shared', '-fPIC', '-o', 'libaddone.so', 'addone.c'],
    ['gfortran', '-shared', '-fPIC', '-fdefault-integer-8', '-o', 'libfadd.so', 'fadd.f'],
]

SCRIPT = r'''dyn.load("libundef.so")
dyn.load("libfundef.so")
.C("callsundef", x = 0.5)
.C("alsohere", x = 0.5)
.Fortran("fcall", x = 0.5)
cat("the session goes on\n")
dyn.load("libprov.so")
.C("callsundef", x = 0.5)
.C("alsohere", x = 0.5)
'''

CLASSES_SCRIPT = r'''dyn.load(c("libaddone.so", "libfadd.so"))
r <- .C("addone", x = 1:3, n = 3, CLASSES = c("double", "integer"))
r
storage.mode(r$x)
.Fortran("fadd", x = c(TRUE, FALSE), n = 2, CLASSES = c("double precison", "long"))
.C("addone", x = matrix(1:4, 2, 2), n = 4, CLASSES = c("numeric", "integer"))$x
.C("addone", x = "2.5", n = 1, CLASSES = c("double", "integer"))$x
'''

EXPECTED = r'''[1] "libundef.so"
Warning messages:
  libundef.so: undefined symbol: provided_later in: dyn.load("libundef.so")
[1] "libfundef.so"
Warning messages:
  libfundef.so: undefined symbol: fnowhere_ in: dyn.load("libfundef.so")
Problem in .C("callsundef",: "callsundef" cannot be called: libundef.so: undefined symbol: provided_later, while calling subroutine callsundef
Problem in .C("alsohere",: "alsohere" cannot be called: libundef.so: undefined symbol: provided_later, while calling subroutine alsohere
Problem in .Fortran("fcall",: "fcall_" cannot be called: libfundef.so: undefined symbol: fnowhere_, while calling subroutine fcall
the session goes on
[1] "libprov.so"
$x:
[1] 42

$x:
[1] 2

'''

CLASSES_EXPECTED = r'''[1] "libaddone.so" "libfadd.so"  
$x:
[1] 2 3 4

$n:
[1] 3

[1] "double"
$x:
[1] 2 1

$n:
[1] 2

     [,1] [,2] 
[1,]    2    4
[2,]    3    5
[1] 3.5
'''


def main():
    work = tempfile.mkdtemp(prefix='vorel_userlib_')
    try:
        for name, text in SOURCES.items():
            with open(os.path.join(work, name), 'w') as f:
                f.write(text)
        for cmd in BUILD:
            subprocess.run(cmd, cwd=work, check=True)
        os.mkdir(os.path.join(work, '.Data'))
        env = dict(os.environ, SHOME=shome, HOME=work)
        asan = os.environ.get('ASAN_OPTIONS', 'detect_leaks=0')
        env['ASAN_OPTIONS'] = asan + ':detect_odr_violation=0'
        failed = 0
        for what, script, expected in (('undefined routines', SCRIPT, EXPECTED),
                                       ('declared classes', CLASSES_SCRIPT, CLASSES_EXPECTED)):
            r = subprocess.run([vorel], input=script, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               cwd=work, env=env, timeout=300)
            if r.returncode != 0 or r.stdout != expected:
                print('user_libraries, %s: exit status %d' % (what, r.returncode))
                sys.stdout.writelines(difflib.unified_diff(expected.splitlines(True), r.stdout.splitlines(True),
                                                           'expected', 'got'))
                failed = 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if not failed:
        print('user_libraries: as expected')
    return failed


sys.exit(main())
