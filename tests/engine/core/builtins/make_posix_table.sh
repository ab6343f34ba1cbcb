#!/bin/sh
# Regenerates posix_grep_table.inc: the first match (byte offset and text)
# of each extended pattern in each line, as LC_ALL=C grep -E -o -b reports it.
while IFS='	' read -r pat text; do
  out=$(printf '%s\n' "$text" | LC_ALL=C grep -E -o -b -e "$pat" | head -1)
  if [ -z "$out" ]; then
    printf '{"%s", "%s", -1, -1},\n' "$pat" "$text"
  else
    off=${out%%:*}; m=${out#*:}
    printf '{"%s", "%s", %d, %d},\n' "$pat" "$text" "$((off + 1))" "${#m}"
  fi
done
