# Vectors mapped from a file by mapRaw: counts the file cannot give are
# refused with the file's size, a count of 0 gives an empty vector, and a
# file cut short while mapped is an error in the call that reads the lost
# data (or at the next safe point), never a crash.
w <- file("m.bin", "w"); writeRaw(as.double(1:10), w); close(w)
con <- file("m.bin", "r"); x <- mapRaw(con, numeric(0), 10); sum(x); close(con)
con <- file("m.bin", "r"); x <- mapRaw(con, numeric(0)); length(x); close(con)
con <- file("m.bin", "r"); x <- mapRaw(con, numeric(0), 11); close(con)
con <- file("m.bin", "r"); x <- mapRaw(con, integer(0), 1e15); close(con)
con <- file("m.bin", "r"); x <- mapRaw(con, numeric(0), 2^62); close(con)
con <- file("m.bin", "r"); y <- readRaw(con, numeric(0), 3); x <- mapRaw(con, numeric(0), 8); close(con)
con <- file("m.bin", "r"); y <- readRaw(con, numeric(0), 3); x <- mapRaw(con, numeric(0), 7); x; close(con)
con <- file("m.bin", "r"); y <- readRaw(con, numeric(0), 10); x <- mapRaw(con, numeric(0), 1); close(con)
con <- file("m.bin", "r"); x <- mapRaw(con, numeric(0), 0); x; close(con)
con <- file("m.bin", "r"); x <- mapRaw(con, numeric(0), NA); close(con)
# (the session that cuts files short runs apart: whether a message names
# the call depends on where the fault was taken, so the names are left out)
invisible(system(paste("mkdir -p inner/.Data && cp ", getenv("VOREL_TEST_DIR"), "/map_raw_bounds.in inner/in.S", sep = "")))
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
cat(system(paste("cd inner &&", vorel, "< in.S 2>&1 | sed 's/^Problem in .*: the file of object/Problem: the file of object/'"), intern = T), sep = "\n")
