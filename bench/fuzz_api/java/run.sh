#!/bin/bash
# Runs every case of KitCalls in a VM of its own under -Xcheck:jni.
#   run.sh BUILD    (a built tree: build or build-asan)
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
javac --release 17 -nowarn -cp "$build/java/dqkjava-classes" -d "$work" "$here/KitCalls.java" || exit 1
pre=
if [ -f "$build/CMakeCache.txt" ] && grep -q '^VOREL_ASAN:BOOL=ON' "$build/CMakeCache.txt"; then
  pre=$(gcc -print-file-name=libasan.so):$(g++ -print-file-name=libstdc++.so.6)
fi
export DQK_BASE=$build/libdqkbase.so DQK_TEST_NODES=$build/fixtures/libdqkjavanodes.so
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:handle_segv=0:allocator_may_return_null=1}
n=$(java -Djava.library.path="$build" -cp "$build/java/dqkjava-classes:$work" KitCalls)
flags=0
for ((k = ${FIRST:-0}; k < ${LAST:-n}; k++)); do
  out=$(cd "$work" && LD_PRELOAD=$pre bash "$here/../../../tests/java/jni_checked.sh" timeout 60 java -Xss8m \
        -Djava.library.path="$build" -cp "$build/java/dqkjava-classes:$work" KitCalls "$k" 2>&1)
  rc=$?
  if [ $rc -ne 0 ] || grep -q -E 'AddressSanitizer|SIGSEGV|hs_err|WARNING in native|FATAL ERROR|LeakSanitizer' <<< "$out"; then
    flags=$((flags + 1))
    printf 'FLAG case %d (status %d)\n%s\n' "$k" "$rc" "$(head -c 3000 <<< "$out")"
  else
    printf '%s\n' "$(tail -1 <<< "$out")"
  fi
done
echo "$n cases, $flags flagged"
