#!/bin/bash
# Starting a Java VM from the engine prompt with S_java_VM_start, tried as a
# user would: the VM's options are the user's in order and, last, the heap
# size they settle on; no options give the default heap alone; a second
# start changes nothing; a VM that fails the helper-class check is an error.
#   vmstart_test.sh <Vorel> <SHOME> <build dir> <test classes>
set -eu
vorel=$1 shome=$2 build=$3 tests=$4
work=$(mktemp -d) && [ -d "$work" ] || { echo "FAIL: no scratch directory" >&2; exit 1; }
trap 'rm -rf "$work"' EXIT
# Run under jni_checked.sh, every VM started here has its JNI checks on:
# the line saying that it picked the option up and the option itself among
# the VM's arguments are left out of what is compared, as are the reports
# of changed signal handlers its watcher makes at random moments (the
# engine's handlers were there before the VM started).
run() {  # run <directory> <S code>: the session's output without its start-up lines
  (cd "$1" && env -u CLASSPATH SHOME="$shome" HOME="$work" "$vorel" <<<"$2" 2>&1 |
     grep -v '^Warning: no working data\|^Picked up JAVA_TOOL_OPTIONS: \|^-Xcheck:jni$' |
     grep -v '^Warning: SIG[A-Z0-9]* handler modified!$\|^Signal Handlers:$\|^SIG[A-Z0-9]*: \|^  \|^Consider using jsig library\.$')
}
fail=0
check() {  # check <name> <expected> <actual>
  if [ "$2" != "$3" ]; then
    echo "== $1: expected"; echo "$2"; echo "== got"; echo "$3"; fail=1
  fi
}
load="invisible(dyn.load(\"$build/libjavasession.so\"))"
args='cat(java.call("VmArgs", "args", "()Ljava/lang/String;"), "\n")'

got=$(run "$work" "$load
.Call(\"S_java_VM_start\", c(\"-Xmx512m\", \"-Xss2m\", \"-Djava.class.path=$shome/java/classes:$tests\"))
$args
java.call(\"java/lang/Math\", \"max\", \"(JJ)J\", list(3L, 5L))
.Call(\"S_java_VM_start\", c(\"-Xmx64m\"))
$args")
check "options, then a second start" 'NULL
-Xmx512m
-Xss2m
-Xmx536870912 
[1] 5
NULL
-Xmx512m
-Xss2m
-Xmx536870912 ' "$got"

# No options: the class path is the VM's default, the working directory.
mkdir "$work/cp"
cp -r "$shome/java/classes/." "$tests/VmArgs.class" "$work/cp/"
got=$(run "$work/cp" "$load
.Call(\"S_java_VM_start\", NULL)
$args")
check "no options" 'NULL
-Xmx419430400 ' "$got"

# Without the helper classes the new VM fails its check: an engine error.
# That VM is not the engine's: no VM is reported, Java calls find none,
# and a second start meets the VM that is already there.
got=$(run "$work" "$load
.Call(\"S_java_VM_start\", \"-Djava.class.path=$work/none\")
1+1
java.vm.exists()
java.call(\"java/lang/Math\", \"max\", \"(JJ)J\", list(3L, 5L))
.Call(\"S_java_VM_start\", NULL)
java.vm.exists()")
check "failed check" 'Problem: Cannot start the JVM: the check of the new VM failed: class com/dalvarin/tovan/util/ClassUtilities not found
[1] 2
[1] FALSE
Problem in java.call("java/lang/Math", "max", "(JJ)J..: No Java Virtual Machine.
Problem: Cannot start the JVM: VM already created (error -5)
[1] FALSE' "$got"

# Options that are not a character vector are coerced.
got=$(run "$work/cp" "$load
.Call(\"S_java_VM_start\", 1:2)
1")
check "coerced options" 'NULL
[1] 1' "$got"
exit $fail
