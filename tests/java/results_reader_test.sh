#!/bin/bash
# The Java result channel read by a Java program: the engine writes its
# messages on the descriptor that TOVAN_JAVA_DATA_OUTPUT_FD names, and
# ResultsReader (a test class) decodes them by the channel's record layout.
#   results_reader_test.sh <Vorel> <SHOME> <test classes> <java>
set -eu
vorel=$1 shome=$2 classes=$3 java=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d) && [ -d "$work" ] || { echo "FAIL: no scratch directory" >&2; exit 1; }
trap 'rm -rf "$work"' EXIT
cd "$work"
exec 5>"$work/channel"
TOVAN_JAVA_DATA_OUTPUT_FD=5 SHOME=$shome HOME=$work "$vorel" < "$here/results_reader.S" > session.txt 2>&1
exec 5>&-
grep -q '^\[1\] TRUE TRUE TRUE TRUE TRUE TRUE TRUE$' session.txt || { echo "engine session:"; cat session.txt; exit 1; }
bash "$here/jni_checked.sh" "$java" -cp "$classes" ResultsReader "$work/channel" > decoded.txt
diff -u "$here/results_reader.expected" decoded.txt
