# How errors and warnings reach the user in awkward cases.
# stop() without a message ends the task silently; warning() without one
# gives an empty warning.
stop()
cat("after a silent stop\n")
f <- function() { stop(); cat("not reached\n") }
f()
warning()
g <- function() { warning(); "g done" }
g()
# An empty message is the user's text like any other: the error is
# reported with it, and the task still stops.
stop("")
h <- function() { stop(""); cat("not reached\n") }
h()
cat("after an empty message\n")
# With warnings turned into errors, the whole text is the error's message,
# however long it is (here 3000 characters).
x <- paste(rep("a", 3000), collapse = "")
doErrorAction <- function(message, status)
	cat(nchar(message), "characters:", substring(message, 1, 55), "...\n")
options(warn = 2)
h <- function() warning(x)
h()
options(warn = 0)
# A warning raised by the error action is reported as it happens; it does
# not take the place of the error's own message.
doErrorAction <- function(message, status) {
	warning("from the action")
	cat("action saw:", message, "\n")
}
stop("the error")
k <- function() stop("inside k now")
k()
1 + 1
rm(doErrorAction)
stop("plain again")
# An error without a text raised while another is unwound is named as
# unknown in the wrap-up line.
f <- function() { on.exit(stop("")); stop("a") }
f()
"next"
