# Values waiting for room in the working data.  While the disk stays full
# (the file-size limit stands in for it) the later tasks do not write the
# waiting values out again: the bytes the session writes stay flat over
# the tasks, whatever waits; once the limit is raised they are stored.  A
# reload asked for by the memory check carries the waiting values to the
# new process (a folder in the way of an object's file keeps c1 waiting
# while the dump can be written); a dump that cannot be written under the
# full disk leaves the session going on with them.  The next session reads
# every stored value back.
invisible(system(paste("mkdir -p inner/.Data && cp ", getenv("VOREL_TEST_DIR"), "/full_disk_waiting*.in inner/", sep = "")))
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
run <- function(cmd) cat(system(paste("cd inner && {", cmd, "; } 2>&1 | sed -e 's/^Memory exceeds [0-9.]* Mb; reloading [.][.][.] //' -e '/^Memory exceeds/d'"), intern = T), sep = "\n")
run(paste("ulimit -S -f 1000; env --default-signal=XFSZ", vorel, "< full_disk_waiting1.in; echo status $?"))
run("awk '{print $2}' io.txt | { read a; read b; if [ $((b - a)) -lt 200000 ]; then echo waiting values not written again; else echo waiting values written again: $((b - a)) bytes; fi; }")
run(paste("ulimit -S -f 1000; env --default-signal=XFSZ", vorel, "< full_disk_waiting2.in; echo status $?"))
run(paste(vorel, "< full_disk_waiting3.in"))
run(paste(vorel, "< full_disk_waiting4.in"))
run("LC_ALL=C ls -a .Data")
