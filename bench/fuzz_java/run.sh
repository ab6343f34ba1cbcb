#!/bin/bash
# Runs the Java-bridge fuzz drivers under -Xcheck:jni, one VM a case, and
# prints the cases flagged: a nonzero status (a crash, an abort, a time-out),
# a JNI warning, a sanitizer report, a VM error file, or a FLAG line of the
# driver (a value that came back wrong).
#   run.sh BUILD [session|kit|scoring|s|all]     (BUILD: build or build-asan)
# FIRST / LAST pick a range of a driver's cases, SEEDS the random rounds.
set -u
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
what=${2:-all}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
java=$(readlink -f "$(command -v java)")
jsig=$(dirname "$java")/../lib/libjsig.so
pre=$jsig
if [ -f "$build/CMakeCache.txt" ] && grep -q '^VOREL_ASAN:BOOL=ON' "$build/CMakeCache.txt"; then
  pre=$(gcc -print-file-name=libasan.so):$(g++ -print-file-name=libstdc++.so.6):$jsig
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:handle_segv=0:allocator_may_return_null=1}
flags=0 cases=0
# (jni_checked.sh fails a run on the JNI warnings that are ours, leaving out
# the JDK's font code's own; a crash is the VM's "SIGSEGV (0xb)" line, not
# its report that a handler of the signal was changed)
bad='AddressSanitizer|SIGSEGV \(0x|hs_err|LeakSanitizer|^FLAG'
one() {  # one <label> <timeout> <command...>: runs a case and judges it
  local label=$1 limit=$2; shift 2
  cases=$((cases + 1))
  out=$(set -o pipefail; cd "$work" && LD_PRELOAD=$pre bash "$src/tests/java/jni_checked.sh" timeout -k 10 "$limit" "$@" 2>&1 | tr -d '\000')
  rc=$?
  if [ $rc -ne 0 ] || grep -q -E "$bad" <<< "$out"; then
    flags=$((flags + 1))
    printf 'FLAG %s (status %d)\n%s\n' "$label" "$rc" "$(grep -v '^Picked up' <<< "$out" | head -c 3000)"
  else
    printf "%s\n" "$(grep -E "^(case|random) " <<< "$out" | tail -1)"
  fi
}

if [ "$what" = session ] || [ "$what" = all ]; then
  shome=$build/shome
  cp="$shome/java/classes:$build/java/classes:$work"
  javac --release 17 -nowarn -cp "$build/java/classes" -d "$work" "$here/SessionFuzz.java" "$here/Resident.java" || exit 1
  n=$(LD_PRELOAD=$pre java -Djava.library.path="$build" -cp "$cp" SessionFuzz 2>/dev/null)
  for ((k = ${FIRST:-0}; k < ${LAST:-n}; k++)); do
    one "session case $k" 120 env SHOME="$shome" HOME="$work" S_TMPDIR="$work" java -Xss8m \
      -Djava.library.path="$build" -Djava.io.tmpdir="$work" -cp "$cp" SessionFuzz "$k"
  done
  for s in ${SEEDS:-1 2 3}; do
    one "session random $s" 300 env SHOME="$shome" HOME="$work" S_TMPDIR="$work" java -Xss8m \
      -Djava.library.path="$build" -Djava.io.tmpdir="$work" -cp "$cp" SessionFuzz random "$s" 3000
  done
fi
if [ "$what" = kit ] || [ "$what" = all ]; then
  kcp="$build/java/dqkjava-classes:$work"
  javac --release 17 -nowarn -cp "$build/java/dqkjava-classes" -d "$work" "$here/KitFuzz.java" "$here/Resident.java" || exit 1
  for s in ${SEEDS:-1 2 3}; do
    one "kit random $s" 300 env DQK_BASE="$build/libdqkbase.so" DQK_TEST_NODES="$build/fixtures/libdqkjavanodes.so" \
      java -Xss8m -Djava.library.path="$build" -cp "$kcp" KitFuzz "$s" ${KIT_CALLS:-20000}
  done
fi
if [ "$what" = scoring ] || [ "$what" = all ]; then
  # the model library's predictor exports and test probabilities
  kj=$src/tests/mining/models/scoring/java
  mkdir -p "$work/scoring"
  javac --release 17 -nowarn -d "$work/scoring" "$kj"/com/dalvarin/krater/*EngineNode.java "$kj"/com/dalvarin/krater/tree/model/*.java \
    "$here/ScoringFuzz.java" || exit 1
  n=$(java -cp "$work/scoring" ScoringFuzz)
  for ((k = ${FIRST:-0}; k < ${LAST:-n}; k++)); do
    mkdir -p "$work/scoring/out$k"
    one "scoring case $k" 120 java -Djava.library.path="$build" -cp "$work/scoring" ScoringFuzz "$build/libdqkmisc.so" \
      "$build/scoring-templates" "$work/scoring/out$k" "$k"
  done
fi

if [ "$what" = s ] || [ "$what" = all ]; then
  # S code calling Java, and drawing on the Java device, piped into one
  # session a round; its last line must be reached.
  for s in ${SEEDS:-1 2 3}; do
    for gen in scalls sdevice; do
      if [ $gen = scalls ]; then
        /usr/bin/python3 "$here/gen_scalls.py" "$s" ${S_CALLS:-1500} "$build/fixtures/java" > "$work/$gen.S"
        last="calls done"
      else
        /usr/bin/python3 "$here/gen_sdevice.py" "$s" ${S_CALLS:-300} > "$work/$gen.S"
        last="device done"
      fi
      cases=$((cases + 1))
      out=$(set -o pipefail; cd "$work" && LD_PRELOAD=${pre%:$jsig} VOREL_BUILD="$build" SHOME="$build/shome" \
            bash "$src/tests/java/jni_checked.sh" timeout -k 10 600 "$src/scripts/vorel" < "$work/$gen.S" 2>&1 |
            tr -d '\000' | grep -E "$bad|^$last\$|^Terminating|^jni_checked|FATAL")
      rc=$?
      if [ $rc -ne 0 ] || ! grep -q "^$last\$" <<< "$out" || grep -q -E "$bad|^Terminating" <<< "$out"; then
        out=${out:0:3000}
        flags=$((flags + 1))
        printf 'FLAG %s %s (status %d)\n%s\n' "$gen" "$s" "$rc" "$out"
      else
        printf '%s %s: %s\n' "$gen" "$s" "$last"
      fi
    done
  done
fi
echo "$cases cases, $flags flagged"
