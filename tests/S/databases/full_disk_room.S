# Values a commit could not store for want of room stay in the session and
# are stored by a later commit once there is room.  The inner session runs
# under a soft file-size limit (a write past it fails as on a full disk)
# and raises the limit itself part way.  The values not stored are used as
# assigned (a new value assigned to such a name is said to be kept too);
# the working data keeps its old objects meanwhile; the task's
# other assignments are stored at once; a value removed before there was
# room is gone; a commit in the middle of a task (synchronize) keeps its
# value too.  Nothing half written or temporary is left in the working
# data, and the next session reads every value back.
invisible(system(paste("mkdir -p inner/.Data && cp ", getenv("VOREL_TEST_DIR"), "/full_disk_room*.in inner/", sep = "")))
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
run <- function(cmd) cat(system(paste("cd inner && {", cmd, "; } 2>&1"), intern = T), sep = "\n")
run(paste("ulimit -S -f 100; env --default-signal=XFSZ", vorel, "< full_disk_room1.in; echo status $?"))
run("LC_ALL=C ls -a .Data")
run(paste(vorel, "< full_disk_room2.in"))
