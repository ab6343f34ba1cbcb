# A call typed at the prompt runs in the task's first frame: the exit
# actions registered there run when the task ends, also when it fails.
# An exit expression typed at the prompt runs when its task ends.
on.exit(cat("end of the task\n"))
1
# ... and when the task fails, after the message, once.
{ on.exit(cat("cleaned up\n")); stop("boom") }
2
# A sink set up by a failing task is ended by its exit expression: the
# output after it comes to the terminal again, the file holds what was sunk.
{ on.exit(sink()); sink("sunk.txt"); cat("to the file\n"); stop("failed while sunk") }
cat("to the terminal\n")
readLines("sunk.txt")
# Settings put back by an exit expression at the prompt.
options(digits = 7)
{ old <- options(digits = 3); on.exit(options(old)); stop("failed with 3 digits") }
pi
# The clean-up of a routine called straight from the prompt: the file
# readLines opened for itself is closed when the call fails, so the next
# call starts at the first line again.
writeLines(c("one", "two", "three"), "lines.txt")
readLines("lines.txt", NA)
isOpen("lines.txt")
readLines("lines.txt", 1)
# An exit expression that fails is reported as an error of the wrap-up,
# runs once, and the routine's own clean-up still runs after it.
{ on.exit(stop("the exit expression fails")); readLines("lines.txt", NA) }
isOpen("lines.txt")
3
# Inside a function it was always so.
f <- function() { on.exit(cat("f cleaned up\n")); stop("inside f") }
f()
# An exit action that fails while an error unwinds no longer drops the
# clean-ups of the frames below it: the sink set up in k is ended.
g <- function() { on.exit(stop("g's exit fails")); stop("boom in g") }
h <- function() { on.exit(cat("h cleaned up\n")); g() }
k <- function() { on.exit({ cat("k cleaned up\n"); sink() }); sink("k.txt"); h() }
k()
cat("back at the terminal\n")
readLines("k.txt")
# A clean-up that fails inside a function of its own still ends that
# function's frame as an error ends any frame: the function's own clean-up
# runs (its sink is ended), and so does the next frame's.
helper <- function() { on.exit({ sink(); cat("helper cleaned up\n") }); sink("helper.txt"); stop("helper fails") }
m <- function() { on.exit(helper()); stop("boom in m") }
n <- function() { on.exit(cat("n cleaned up\n")); m() }
n()
cat("back at the terminal again\n")
readLines("helper.txt")
# stop() without a message inside a clean-up is an error of the wrap-up
# like any other (it named an inactive frame), and the unwinding goes on.
g <- function() { on.exit({ cat("g's clean-up\n"); stop(); cat("not reached\n") }); stop("b") }
h <- function() { on.exit(cat("h cleaned up again\n")); g() }
h()
cat("after\n")
