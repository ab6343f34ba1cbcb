#!/bin/bash
# Runs a JUnit 4 class under -Xcheck:jni with the engine's libraries on the
# library path, in a scratch directory that also holds the VM's temporary
# files (so a test that dies part way leaves none behind); fails on any JNI
# warning.
#   run_junit.sh <java> <build dir> <SHOME> <class path> <test class>
set -eu
java=$1 build=$2 shome=$3 cp=$4 cls=$5
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d) && [ -d "$work" ] || { echo "FAIL: no scratch directory" >&2; exit 1; }
trap 'rm -rf "$work"' EXIT
cd "$work"
# The engine sets handlers for the signals it catches; the VM's signal
# chaining library lets the VM keep its own and pass the rest on.
jsig=$(dirname "$(readlink -f "$java")")/../lib/libjsig.so
LD_PRELOAD=${LD_PRELOAD:+$LD_PRELOAD:}$jsig SHOME=$shome HOME=$work S_TMPDIR=$work \
  bash "$here/../jni_checked.sh" "$java" -Djava.library.path="$build" -Djava.io.tmpdir="$work" -cp "$cp" org.junit.runner.JUnitCore "$cls"
