# With the option alone each input line comes back on the output.
options(echo = T)
x <- 1:3
x
options(echo = F)
x
# An echo connection gets a transcript of input lines (after the
# separator), output and messages, in the order they came; the terminal
# (or the sink in effect) still gets the output and the messages.
e <- file("echo.txt")
echoConnection(e, "> ")
{ cat("out 1\n"); cat("message 1\n", file = stderr()); cat("out 2\n") }
warning("careful")
sink(file("sunk.txt"))
cat("sunk\n")
sink()
echoConnection()
isOpen("echo.txt")
close(stdout())
echoConnection(stdout())
# The fifos stay the same when echo stops and starts again.
d1 <- describeConnection(stdout())
options(echo = F)
echoConnection()
isOpen("echo.txt")
cat("not echoed\n")
echoConnection(file("echo2.txt"))
isOpen("echo.txt")
identical(describeConnection(stdout()), d1)
# An empty object stops echoing; given again while echo is off, it is
# the value and the option stays as it is.
echoConnection(NULL)
options("echo")
echoConnection(NULL)
options("echo")
writeLines(readLines("echo.txt"))
writeLines(readLines("echo2.txt"))
readLines("sunk.txt")
