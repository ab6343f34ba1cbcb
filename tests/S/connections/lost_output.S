# Output that never reaches its file is an error of the call that wrote it
# or closed its connection, however little was written; the connection is
# closed all the same, and nothing is told twice.
# the session's descriptors open on the files written here (other descriptors
# the session or its parent holds come and go, and are no concern of this:
# the pipe's own descriptor may close while ls lists them, so its complaint
# and status are dropped)
fds <- function() length(grep("/dev/full|lost\\.txt", readLines(pipe("ls -l /proc/$PPID/fd 2>/dev/null || true"))))
# the messages go to a file, shown at the end with their descriptor
# numbers (which depend on what the session has open) left out
m <- .Call("s_c_sink_ex", file("msg.txt"), 2, "w")
n0 <- fds()
# one-shot writes to a full device: small, exactly the stdio buffer
# (4096 bytes), one byte over, and nothing at all
writeLines(c("a", "b"), "/dev/full")
x <- paste(rep("x", 4095), collapse = "")
writeLines(x, "/dev/full")
writeLines(paste(x, "y", sep = ""), "/dev/full")
writeLines(character(0), "/dev/full")
writeRaw(1:2, "/dev/full")
writeBin(1:2, "/dev/full")
writeChar("ab", "/dev/full")
cat("abc", file = file("/dev/full"))
# an explicit close of a connection whose pending bytes cannot be written
z <- file("/dev/full", "w")
writeRaw(1:2, z)
close(z)
isOpen(z)
# a close with nothing pending is no error
z <- file("/dev/full", "w")
close(z)
# a sink to a full device, ended by sink()
sink("/dev/full"); writeRaw(1:2); sink()
cat("back at the terminal\n")
# a connection closed by an exit action: the error comes once
f <- function() {
	con <- file("/dev/full", "w")
	on.exit(close(con))
	writeRaw(1:3, con)
	"written"
}
f()
fds() == n0
# an ordinary file is written whole
writeLines(c("a", "b"), "lost.txt")
readLines("lost.txt")
z <- file("lost.txt", "w")
writeRaw(1:2, z)
close(z)
readRaw("lost.txt", integer(0))
fds() == n0
m <- .Call("s_c_sink", NULL, 2)
cat(gsub("fileno->[0-9]+", "fileno->#", readLines("msg.txt")), sep = "\n")
