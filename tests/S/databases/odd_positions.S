# Positions that name no database.  database.position() answers NA for a
# number the search list does not have, a missing number among them (it
# answered the number itself, and a numeric NA as -9223372036854775808);
# synchronize() of a missing number says no such database (its range
# message showed a made-up number).  A missing frame or meta-data code in
# get, exists and remove is refused in the words of the call typed (the
# message showed the internal call instead).  Detaching the working data
# while a read-only chapter would take its place says so (it said the
# working data is needed to run, which the next chapter's test precedes).
# A data-only database attached without a position stays off the search
# list (the default position 2 made attach refuse every such database).
# A chapter attached at position 0 or below goes second: it took the
# working data's place (and the task's assignments went into it).
search()
database.position(99)
database.position(-2)
database.position(as.integer(NA))
database.position(as.numeric(NA))
database.position(2)
database.position(0)
synchronize(as.integer(NA))
synchronize(as.numeric(NA))
synchronize(99)
get("x", frame = NA)
exists("x", frame = NA)
remove("x", frame = NA)
get("x", where = 1, meta = NA)
f <- function() exists("x", frame = NA)
f()
detach(1)
a <- attach(list(p = 1, q = 2), name = "dataonly", purpose = 4)
search()
get("q", where = a)
database.position(a)
invisible(system("mkdir -p ch1/.Data/__Meta ch2/.Data"))
{x2 <- 1; attach("ch1", pos = 0)}
attach("ch2", pos = -5)
search()
database.name(1)
