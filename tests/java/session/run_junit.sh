#!/bin/bash
# Runs a JUnit 4 class under -Xcheck:jni with the engine's libraries on the
# library path, in a scratch directory; fails on any JNI warning.
#   run_junit.sh <java> <build dir> <SHOME> <class path> <test class>
set -eu
java=$1 build=$2 shome=$3 cp=$4 cls=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
status=0
# The engine sets handlers for the signals it catches; the VM's signal
# chaining library lets the VM keep its own and pass the rest on.
jsig=$(dirname "$(readlink -f "$java")")/../lib/libjsig.so
LD_PRELOAD=${LD_PRELOAD:+$LD_PRELOAD:}$jsig SHOME=$shome HOME=$work S_TMPDIR=$work "$java" -Xcheck:jni -Djava.library.path="$build" -cp "$cp" \
  org.junit.runner.JUnitCore "$cls" > out.txt 2>&1 || status=$?
cat out.txt
if grep -q "WARNING in native method\|FATAL ERROR in native method" out.txt; then
  echo "JNI warnings above"; exit 1
fi
exit $status
