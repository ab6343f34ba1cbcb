#!/bin/bash
# Runs each line of the S files given (after the file's first line, its
# set-up) in an engine session of its own; prints the lines whose session
# ended on a signal, an address report, an internal error or a storage botch.
#   run.sh BUILD calls.S...
set -u
build=$(cd "$1" && pwd); shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/.Data"
export SHOME=$build/shome HOME=$work
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
n=0 flags=0
for f in "$@"; do
  setup=$(head -1 "$f")
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    n=$((n + 1))
    out=$(cd "$work" && printf '%s\n%s\n"END"\n' "$setup" "$line" | timeout 60 "$build/Vorel" 2>&1)
    rc=$?
    if [ $rc -ne 0 ] || ! grep -q '"END"' <<< "$out" ||
       grep -q -i -E 'AddressSanitizer|runtime error|internal error|botch|Segmentation|signal|Terminating' <<< "$out"; then
      flags=$((flags + 1))
      printf 'FLAG (status %d): %s\n%s\n\n' "$rc" "$line" "$(head -c 1500 <<< "$out")"
    fi
  done < <(tail -n +2 "$f")
done
echo "$n calls, $flags flagged"
