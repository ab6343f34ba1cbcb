# Writers that meet the file-size limit, which stands in for a full disk
# here (a write past it fails with "File too large").  The limit's signal,
# at its default action in the session under the limit (this session
# ignores it, and a child would inherit that), does not end that session.
# A top-level assignment that cannot be stored keeps its value in that
# session only (its file is not written, the working data keeps the old
# object, which the next session sees); the task's other assignments are
# stored.  At the end of the session the values that never found room are
# named as lost.  Each writer says why it failed,
# and the graphics file programs do not report a file they could not write
# as generated.  No file left cut short reads as a whole document.
invisible(system(paste("mkdir -p inner/.Data && cp ", getenv("VOREL_TEST_DIR"), "/full_disk*.in inner/", sep = "")))
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
run <- function(cmd) cat(system(paste("cd inner && {", cmd, "; } 2>&1"), intern = T), sep = "\n")
invisible(system(paste("cd inner &&", vorel, "< full_disk1.in")))
run(paste("ulimit -f 100; env --default-signal=XFSZ", vorel, "< full_disk2.in; echo status $?"))
run(paste(vorel, "< full_disk3.in"))
run("grep -c '%%EOF' p.ps g.ps; qpdf --check g.pdf > /dev/null 2>&1 || echo g.pdf damaged; ls .Data")
