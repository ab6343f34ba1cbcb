#!/bin/bash
# compare.sh BUILD BASE_BUILD SEED STATEMENTS: runs lists_gen.py's program
# plain, through eval(quote(...)), with the internal checks on (S_DEBUG)
# and on a base build, and says which outputs differ from the plain one
# (the programs and outputs are kept in $OUT, default /tmp/fuzz_lists).
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd); base=$(cd "$2" && pwd); s=$3; n=$4
out=${OUT:-/tmp/fuzz_lists}; mkdir -p "$out"
run() {  # build program [env...]
  local b=$1 p=$2; shift 2
  local d; d=$(mktemp -d "$out/w.XXXXXX"); mkdir -p "$d/.Data"
  (cd "$d" && env SHOME="$b/shome" HOME="$d" "$@" "$b/Vorel" < "$p" 2>&1) | sed 's/ (check option turned off)//'
  rm -rf "$d"
}
/usr/bin/python3 "$here/lists_gen.py" "$s" "$n" > "$out/p$s.S"
/usr/bin/python3 "$here/lists_gen.py" "$s" "$n" eval > "$out/q$s.S"
run "$build" "$out/p$s.S" > "$out/plain$s"
run "$build" "$out/q$s.S" > "$out/eval$s"
run "$build" "$out/p$s.S" S_DEBUG=1 > "$out/check$s"
run "$base" "$out/p$s.S" > "$out/base$s"
for x in eval check base; do cmp -s "$out/plain$s" "$out/$x$s" || echo "seed $s: plain differs from $x"; done
