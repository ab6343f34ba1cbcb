#!/usr/bin/env bash
# The set-up of a fresh machine: `make run` installs only what building and
# running the engine needs, the test targets add the test packages; the
# project configures without GoogleTest (and a test fails in place of the
# unit tests); and what `make run` builds holds
# everything a session reaches (the Java helper classes of SHOME); and
# ccache is set up for clones in other folders.
#   setup_test.sh <source dir> <build dir>
set -u
src=$1 build=$2
fail=0
say() { echo "FAIL: $*"; fail=1; }
# Without a scratch directory of its own the stand-ins below would land in
# /bin and replace the real dpkg-query, apt-get and sudo: stop first.
tmp=$(mktemp -d) && [ -d "$tmp" ] || { echo "FAIL: no scratch directory"; exit 1; }
trap 'rm -rf "$tmp"' EXIT

# install-deps with nothing installed: stand-ins for dpkg-query (nothing is
# installed), apt-get (records what it is asked for) and sudo.
mkdir "$tmp/bin" || { echo "FAIL: cannot make $tmp/bin"; exit 1; }
printf '#!/bin/sh\nexit 1\n' > "$tmp/bin/dpkg-query"
printf '#!/bin/sh\necho "$@" >> "%s/apt.log"\n' "$tmp" > "$tmp/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' > "$tmp/bin/sudo"
chmod +x "$tmp/bin/"*
asked() {  # the packages install-deps asks apt-get to install, one a line
  rm -f "$tmp/apt.log"
  PATH="$tmp/bin:$PATH" "$src/scripts/install-deps" "$@" > /dev/null || say "install-deps $* failed"
  grep '^install ' "$tmp/apt.log" | tr ' ' '\n'
}
engine=$(asked)
all=$(asked --tests)
for p in g++ gfortran cmake ninja-build liblapack64-dev libopenblas64-serial-dev default-jdk-headless; do
  grep -qx -- "$p" <<< "$engine" || say "make run does not install $p"
  grep -qx -- "$p" <<< "$all" || say "make check does not install $p"
done
for p in libgtest-dev python3-sklearn python3-statsmodels ghostscript tmux strace; do
  grep -qx -- "$p" <<< "$engine" && say "make run installs the test package $p"
  grep -qx -- "$p" <<< "$all" || say "make check does not install $p"
done

# Which list each top-level target installs.
for t in run engine; do
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -n -C "$src" "$t" BUILD="$tmp/b" | grep -q 'install-deps *$' || say "make $t: not the engine's list"
done
for t in build check bench asan; do
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -n -C "$src" "$t" BUILD="$tmp/b" | grep -q 'install-deps --tests' || say "make $t: not the test packages"
done

# Without GoogleTest the project still configures (the engine needs none of it).
cmake -S "$src" -B "$tmp/nogtest" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON > "$tmp/cfg.log" 2>&1 ||
  { cat "$tmp/cfg.log"; say "configure without GoogleTest failed"; }
grep -q 'GoogleTest not found' "$tmp/cfg.log" || say "no word that the unit tests are left out"
# ... and `make check` there cannot pass: a test fails in their place.
(cd "$tmp/nogtest" && ctest -N) | grep -q ' setup/missing/googletest$' ||
  say "without GoogleTest no test fails in place of the unit tests"

# What `make run` builds includes the Java helper classes of SHOME.
ninja -C "$build" -t inputs slibrary lineed | grep -q 'TovanJavaEnv/java/.*\.java$' ||
  say "make run does not build the Java helper classes"

# A fresh clone in another folder hits ccache: paths are hashed relative to
# the checkout and the build folder is left out of the hash.
# scripts/install-deps installs ccache: without it no build is cached.
if command -v ccache > /dev/null; then
  grep -q "CCACHE_BASEDIR=$src CCACHE_NOHASHDIR=1 .*ccache" "$build/CMakeFiles/rules.ninja" ||
    say "the compiler launcher does not set ccache's base directory"
else
  say "ccache is not installed (scripts/install-deps)"
fi

[ $fail = 0 ] && echo "set-up: ok"
exit $fail
