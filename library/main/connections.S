# Connections: files, pipes, fifos and text read as lines, each reached
# through the engine's connection routine with its operation number.

# Connection objects of each class; with an open mode the connection is
# opened at once, otherwise only described.
file <- function(description, open = "", blocking = T)
	.Internal(file(description, open, blocking), "S_pipe", T, 10)
pipe <- function(description, open = "", blocking = T)
	.Internal(pipe(description, open, blocking), "S_pipe", T, 0)
fifo <- function(description, open = "", blocking = T)
	.Internal(fifo(description, open, blocking), "S_pipe", T, 20)
textConnection <- function(object)
	.Internal(textConnection(object), "S_pipe", T, 30)
open <- function(con, open = "r", blocking = T)
	.Internal(open(con, open, blocking, ""), "S_pipe", T, 40)
close <- function(con, open = "*")
	.Internal(close(con, open), "S_pipe", T, 3)
isOpen <- function(con, open = "")
	.Internal(isOpen(con, open), "S_pipe", T, 7)
isIncomplete <- function(con) .Internal(isIncomplete(con), "S_pipe", T, 50)
flush <- function(con) .Internal(flush(con), "S_pipe", T, 51)
inputWaiting <- function(con) .Internal(inputWaiting(con), "S_pipe", T, 4)
seek <- function(con, where = integer(0), rw = "")
	.Internal(seek(con, where, rw), "S_pipe", T, 6)
pushBack <- function(data, connection, newLine = T)
	invisible(.Call("s_c_push_back", data, connection, newLine))
pushBackLength <- function(con) .Internal(pushBackLength(con), "S_pipe", T, 9)
uniqueFileName <- function(prefix = "S", directory = "")
	.Call("make_unique_string", as.character(prefix), as.character(directory))

# The standard connections now in force (sinks change them).
stdin <- function() .Internal(stdin(), "S_pipe", T, 100)
stdout <- function() .Internal(stdout(), "S_pipe", T, 101)
stderr <- function() .Internal(stderr(), "S_pipe", T, 102)

# Echo: a transcript of input lines, output and messages.  With no
# argument, the connection echoing now (NULL when none or the option echo
# is off); given a connection, echoing goes to it, each input line after
# the separator; given NULL, echoing stops.  options(echo = T) without a
# connection repeats each input line on the output.
echoConnection <- function(con, separator = NULL)
{
	if(missing(con)) .Internal(echoConnection(), "S_pipe", T, 103)
	else invisible(.Call("make_echo_connection", con, separator))
}

# Lines out and in: each string of text followed by sep; n lines (all
# when n is negative), refusing a short read unless ok.
writeLines <- function(text, con = stdout(), sep = "\n")
	invisible(.Internal(writeLines(text, con, sep), "S_pipe", T, 1))
readLines <- function(con = stdin(), n = -1, ok = T)
	.Internal(readLines(con, n, ok), "S_pipe", T, 2)

# One line typed at the terminal, after a prompt.
readline <- function(prompt = "")
{
	r <- .C("S_readline", line = "", status = as.integer(0), as.character(prompt))
	r$line
}

# How far text (a character vector or the lines of a connection) parses,
# after earlier text: a "parse" object (a "parseTest" one with test).
parseLines <- function(text, previous = NULL, n = -1, test = F)
	.Call("do_parse_lines", text, previous, n, NULL, test)

# A connection prints as its class and quoted description (as messages
# about connections name them); the record image it
# carries means something only inside the engine.
print.connection <- function(x, ...)
{
	# (what it prints is the description, a connection's first component)
	if(!is.list(x) || !length(x)) stop("x must be a connection")
	cat(class(x)[1], " \"", x[[1]], "\"\n", sep = "")
	invisible(x)
}
print.file <- print.connection
print.pipe <- print.connection
print.fifo <- print.connection
print.terminal <- print.connection
print.textConnection <- print.connection
print.clipboardConnection <- print.connection
print.fdConnection <- print.connection

# The state of a connection: a named list of its description, class, mode,
# mode word, current direction, prompt and error states, session and kind
# of input/output, then descriptor, tag and position of each direction.
describeConnection <- function(con) .Internal(describeConnection(con), "S_pipe", T, 5)

# Raw input and output: the bytes of the data of an atomic vector, as they
# lie in memory.  readRaw gives a vector of the mode of what, n elements
# (all the connection holds when n is negative and what is empty);
# mapRaw gives the vector mapped from the file where it can.
readRaw <- function(con = stdin(), what = numeric(0), n = -1)
	.Internal(readRaw(con, what, n), "S_raw_io", T, 0)
mapRaw <- function(con, what = numeric(0), n = -1)
	.Internal(mapRaw(con, what, n), "S_raw_io", T, 3)
writeRaw <- function(data, con = stdout())
	invisible(.Internal(writeRaw(data, con), "S_raw_io", T, 1))

# Moves the read position of a file connection back from position to the
# start of its line (n = 0) or n lines further back; the new position, or
# with text = T the text between it and position.
backupLines <- function(con, n = 0, position = seek(con), text = F)
	.Call("s_backup_lines", con, n, position, text)

# A connection over a descriptor the process already has open ("fd=N"),
# and the flag that makes a connection's output go out at every newline.
fdConnection <- function(fd, open = "", blocking = T)
{
	if(!.numeric.data(fd)) stop("fd must be one number: a descriptor the process has open")
	.Call("S_fd_connection", as.integer(fd), as.character(open), as.logical(blocking))
}
flushOnNewline <- function(con) .Call("S_connection_get_flush_cr_flag", con)
"flushOnNewline<-" <- function(con, value)
{
	.Call("S_connection_set_flush_cr_flag", con, value)
	con
}
