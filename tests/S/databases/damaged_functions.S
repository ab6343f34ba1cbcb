# Object files that cannot be read, under the names of functions: a file
# of garbage named "c" and function files cut short named "print" and
# "myf" in the working data.  A function look-up passes over such a file
# with a warning (once a session) and finds the library's definition
# further along, so the session stays usable and the files can be
# removed; the damaged "myf" hides nothing and is not found.  (Every call
# of c() or print() stopped with the read error, rm() and objects()
# included, so the session could not even remove the files.)  get() of
# such a file still stops with the read error.
invisible(system("mkdir -p inner/.Data"))
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
# (the inner session runs without the check mode, which looks print up
# in another call and so names another place in the warning)
run <- function(input) cat(system(paste("cd inner && printf '", input, "' | env -u S_DEBUG ", vorel, " 2>&1", sep = ""), intern = T), sep = "\n")
invisible(system(paste("cd inner && echo 'myf <- function(x) x + 1' |", vorel)))
invisible(system("cd inner/.Data && head -c 30 myf > print && head -c 30 print > myf && printf garbage > c"))
run("1:3\\nx <- c(1, 2)\\nx\\nmyf(1)\\nget(\"c\")\\nrm(c, print, myf)\\nobjects()\\nc(5, 6)\\n")
# A damaged ".Options" in the working data is said to be unreadable at the
# start, and the session starts with the default options (it was reported
# as a search list that could not be set up, and the options from the
# environment were left out); options() stops with the read error until
# the file is removed.
invisible(system("mkdir -p inner2/.Data && printf garbage > inner2/.Data/.Options"))
cat(system(paste("cd inner2 && printf 'search()\\noptions(\"width\")\\nrm(.Options)\\noptions(\"width\")\\n' | env -u S_DEBUG", vorel, "2>&1"), intern = T), sep = "\n")
