#!/usr/bin/env bash
# The model library's test probabilities called from Java under JUnit 4 in
# a fresh VM with JNI checks on, and the library's exported names: the
# private distribution copy shows only the five names it exports.
set -euo pipefail
lib_dir=$1 javac=$2 java=$3
src=$(cd "$(dirname "$0")" && pwd)/java
work=$(mktemp -d) && [ -d "$work" ] || { echo "FAIL: no scratch directory" >&2; exit 1; }
trap 'rm -rf "$work"' EXIT
cp=/usr/share/java/junit4.jar:/usr/share/java/hamcrest-core.jar
"$javac" --release 17 -nowarn -cp "$cp" -d "$work" "$src"/com/dalvarin/krater/*.java
bash "$src/../../../../java/jni_checked.sh" "$java" -Djava.library.path="$lib_dir" -cp "$cp:$work" \
  org.junit.runner.JUnitCore com.dalvarin.krater.TestProbabilitiesTest
names=$(nm -D --defined-only "$lib_dir/libdqkmisc.so" | awk '{print $3}' | grep -E '^(S_|s_|lgamma$|psignrank$)' | sort | tr '\n' ' ')
want="S_pnorm S_qnorm lgamma psignrank s_set_gamma_normal_approx_min_df "
if [ "$names" != "$want" ]; then
  echo "engine names exported: $names (want: $want)"
  exit 1
fi
if nm -D --undefined-only "$lib_dir/libdqkmisc.so" | grep -qE ' (S_|lgamma)'; then
  echo "the library still needs engine names from elsewhere"
  exit 1
fi
