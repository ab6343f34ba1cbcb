# The standard connections cannot be closed, in any direction and however
# they are named; the refusal leaves them as they were, and the session
# (which reads its input through the standard input) goes on.
close(stdin())
"after stdin"
x <- stdin()
close(x, "r")
isOpen(x)
close(stdout())
close(stdout(), "w")
close(stderr())
writeLines("still printing")
writeLines("and messages", stderr())
line <- readLines(n = 1)
input still read
line
