#!/usr/bin/env bash
# Compiles the Java predictor classes and their JUnit 4 tests and runs them
# against the library under -Xcheck:jni; fails on any JNI warning.
#   run_java_tests.sh LIBDQKMISC TEMPLATES JAVAC
set -euo pipefail
lib=$1 templates=$2 javac=$3
java=$(dirname "$javac")/java
here=$(cd "$(dirname "$0")" && pwd)
junit=/usr/share/java/junit4.jar
hamcrest=/usr/share/java/hamcrest-core.jar
for jar in "$junit" "$hamcrest"; do
  [ -f "$jar" ] || { echo "missing $jar (Debian's junit4; scripts/install-deps --tests)"; exit 1; }
done
work=$(mktemp -d) && [ -d "$work" ] || { echo "FAIL: no scratch directory" >&2; exit 1; }
trap 'rm -rf "$work"' EXIT
"$javac" --release 17 -nowarn -cp "$junit" -d "$work" \
  "$here"/com/dalvarin/krater/tree/model/*.java "$here"/KraterPredictorExportTest.java "$here"/KraterExportMessages.java
bash "$here/../../../../java/jni_checked.sh" "$java" -cp "$work:$junit:$hamcrest" -Dkrater.lib="$lib" \
  -Dkrater.templates="$templates" org.junit.runner.JUnitCore KraterPredictorExportTest
# A refused export says why on the standard output (Java sees only 0).
mkdir "$work/messages"
got=$(bash "$here/../../../../java/jni_checked.sh" "$java" -cp "$work" KraterExportMessages "$lib" "$templates" \
  "$work/messages")
want='cannot export a scoring project: the name or level "no class" is empty or holds white space, which the project'"'"'s model file cannot store
blank class name: 0
cannot access one of directories: '"$work/messages/tree, $work/messages/no-such-templates"'
missing templates: 0
cannot export a scoring project: prior 0 is nan, not a finite number of 0 or more
priors: 0
cannot export a scoring project: prior 1 is inf, not a finite number of 0 or more
priors: 0
cannot export a scoring project: prior 0 is -0.25, not a finite number of 0 or more
priors: 0
cannot export a scoring project: the probability of level 1 of variable 0 in class 0 is nan, not a probability from 0 to 1
probabilities: 0
cannot export a scoring project: the node id of node 0 of tree 0 is nan, not a whole number from 1
tree: 0
cannot export a scoring project: the split column of node 0 of tree 0 is nan, neither a column of the data nor negative (a leaf)
tree: 0
cannot export a scoring project: the split column of node 0 of tree 0 is 1, neither a column of the data nor negative (a leaf)
tree: 0
cannot export a scoring project: the fitted value of leaf 1 of tree 0 is -inf, not a finite number
tree: 0
tree: 1 written'
if [ "$got" != "$want" ]; then
  printf 'FAIL: the refused exports printed\n%s\ninstead of\n%s\n' "$got" "$want" >&2
  exit 1
fi
echo "refused exports: messages as expected"
