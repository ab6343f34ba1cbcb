#!/bin/bash
# Runs a program with the JNI checks of every Java VM it starts or runs in
# turned on (-Xcheck:jni through JAVA_TOOL_OPTIONS) and fails on any JNI
# warning or fatal error the VM reports, the JDK's own warnings about its
# font code aside (a warning whose Java stack starts in sun.font).  The
# program's standard output and error pass through (less the VM's line
# saying that it picked the option up) and its exit status is kept.
#   jni_checked.sh <program> [arguments...]
set -u
out=$(mktemp) && err=$(mktemp) || { echo "FAIL: no scratch files" >&2; exit 1; }
trap 'rm -f "$out" "$err"' EXIT
JAVA_TOOL_OPTIONS="-Xcheck:jni${JAVA_TOOL_OPTIONS:+ $JAVA_TOOL_OPTIONS}" "$@" > "$out" 2> "$err"
status=$?
cat "$out"
grep -v '^Picked up JAVA_TOOL_OPTIONS: ' "$err" >&2
# A warning is followed by the stack it was raised on: the JDK's font code
# when its next line names a sun.font frame.  Local references beyond a
# frame's capacity are a fault too (references made and never deleted).
# The VM writes its warnings on the standard output or error.
for f in "$out" "$err"; do
  if ! awk '
      pending { if (!($0 ~ /^\tat sun\.font\./)) bad++; pending = 0 }
      /^(WARNING|FATAL ERROR) in native method/ { pending = 1; next }
      /^WARNING: JNI local refs: / { bad++ }
      END { if (pending) bad++; exit bad > 0 }' "$f"; then
    printf '\njni_checked: JNI warnings under -Xcheck:jni above\n' >&2
    exit 1
  fi
done
exit $status
