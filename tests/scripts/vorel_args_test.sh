#!/usr/bin/env bash
# scripts/vorel's command line: -h and --help give the usage; a mistyped
# option, -i or -r without a file name, an -i file that cannot be read, or
# an argument that is neither an option nor NAME=value (a file name: the
# file is run with < file) stop with a message and the usage before any
# session starts (the engine itself would pass over them and run without
# what was asked);
# the engine's own options and NAME=value still reach it; and in a folder
# whose .Data is a file the session says so in its own words, and a .Data
# that is a link leading nowhere is named as such.
#   vorel_args_test.sh <source dir> <build dir>
set -u
src=$1 build=$2
fail=0
say() { echo "FAIL: $*"; fail=1; }
tmp=$(mktemp -d) && [ -d "$tmp" ] || { echo "FAIL: no scratch directory"; exit 1; }
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
mkdir home
# runs scripts/vorel with the arguments, the line that would show a session
# ran on its input; sets out (both streams) and rc
run() {
  out=$(echo 'cat("session ran\n")' | env -i HOME="$tmp/home" PATH=/usr/bin:/bin VOREL_BUILD="$build" \
        "$src/scripts/vorel" "$@" 2>&1)
  rc=$?
}

for h in -h --help -help; do
  run "$h"
  [ $rc = 0 ] || say "$h: status $rc"
  [[ $out == "usage: scripts/vorel [-i file] [-r dump] [NAME=value ...]"* ]] || say "$h: no usage: $out"
  [[ $out == *"session ran"* ]] && say "$h: a session ran"
done

printf 'cat("init ran\\n")\n' > init.S
# arguments | the first line expected
while IFS='|' read -r args first; do
  # shellcheck disable=SC2086
  run $args
  [ $rc = 2 ] || say "$args: status $rc, not 2"
  [ "$(head -1 <<< "$out")" = "$first" ] || say "$args: first line: $(head -1 <<< "$out")"
  [[ $out == *"session ran"* ]] && say "$args: a session ran"
  [ -e .Data ] && say "$args: .Data made"
done <<'CASES'
-x|vorel: unknown option -x
--version|vorel: unknown option --version
-|vorel: unknown option -
-q init.S|vorel: unknown option -q
-i|vorel: -i needs a file name after it
-r|vorel: -r needs a file name after it
ANSWER=42 -i|vorel: -i needs a file name after it
-i nosuch.S|vorel: cannot read the file given to -i: nosuch.S
-i /|vorel: cannot read the file given to -i: /
init.S|vorel: unknown argument init.S: neither an option nor NAME=value (a file of S code runs with scripts/vorel < file.S)
=x|vorel: unknown argument =x: neither an option nor NAME=value (a file of S code runs with scripts/vorel < file.S)
ANSWER=42 init.S|vorel: unknown argument init.S: neither an option nor NAME=value (a file of S code runs with scripts/vorel < file.S)
CASES
run -x
grep -q '^usage: scripts/vorel' <<< "$out" || say "-x: no usage after the message"

# what the engine takes still reaches it
run -i init.S
[ $rc = 0 ] && [ "$out" = $'init ran\nsession ran' ] || say "-i init.S: status $rc: $out"
out=$(echo 'cat(getenv("ANSWER"), "\n")' | env -i HOME="$tmp/home" PATH=/usr/bin:/bin VOREL_BUILD="$build" \
      "$src/scripts/vorel" ANSWER=42 2>&1)
[ "$out" = "42 " ] || say "ANSWER=42: $out"
[ -d .Data ] || say ".Data not made"
rm -rf .Data

# a .Data that is a file: no message of mkdir's, the session's own warning
: > .Data
run
[ $rc = 0 ] || say ".Data a file: status $rc"
[[ $out == *mkdir* ]] && say ".Data a file: mkdir's message: $out"
grep -qx 'Warning: working data ".Data" is not a folder: objects assigned are kept for this session only' <<< "$out" ||
  say ".Data a file: no warning: $out"
[[ $out == *"session ran"* ]] || say ".Data a file: no session: $out"
[ -f .Data ] && [ ! -s .Data ] || say ".Data a file: the file changed"
rm -f .Data

# a .Data that is a link leading nowhere: said as such, not mkdir's "File
# exists", and the link is left as it was
ln -s "$tmp/nowhere" .Data
run
[ $rc = 0 ] || say ".Data a dangling link: status $rc"
grep -qx "vorel: the working data .Data in $tmp is a link to $tmp/nowhere, which does not exist: objects assigned are kept for this session only" <<< "$out" ||
  say ".Data a dangling link: no message: $out"
[[ $out == *"File exists"* ]] && say ".Data a dangling link: mkdir's message: $out"
[[ $out == *"session ran"* ]] || say ".Data a dangling link: no session: $out"
[ -L .Data ] && [ "$(readlink .Data)" = "$tmp/nowhere" ] && [ ! -e "$tmp/nowhere" ] || say ".Data a dangling link: the link changed"
rm -f .Data

[ $fail = 0 ] && echo "all passed"
exit $fail
