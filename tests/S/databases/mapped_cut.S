# The session of mapped_cut.in: its objects' files are cut short and
# replaced while they are mapped.  Where the fault unwinds from the call
# that read the data the message names that call, else the fault waits for
# the next safe point; the call is left out here, so that the transcript
# is the same whichever way each fault went.
invisible(system(paste("mkdir -p inner/.Data && cp ", getenv("VOREL_TEST_DIR"), "/mapped_cut.in inner/in.S", sep = "")))
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
cat(system(paste("cd inner &&", vorel, "< in.S 2>&1 | sed 's/^Problem in .*: the file of object/Problem: the file of object/'"), intern = T), sep = "\n")
