# An error raised while parseLines builds a tree (a reserved name assigned
# to, a token beyond the lexer's limit) ends the call as an error: once it
# was taken for the call's result after the error had cleared the call's
# frame, and the next assignment or call met storage that had been freed
# ("Internal error: data for incrementing ref. count ..."). A syntax error
# stays the result's message.
r <- parseLines(text = "T <- 1")
exists("r")
f <- function() { r <- parseLines(text = "T <- 1"); cat("not reached\n"); r }
f()
long <- paste(rep("a", 9000), collapse = "")
r <- parseLines(text = long)
r <- parseLines("b)", previous = long)
r <- parseLines(text = "x + 1")
r@text
r@expr
r <- parseLines(text = "x <- )")
r@message
nchar(parseLines(text = paste(rep("b", 8000), collapse = ""))@text)
