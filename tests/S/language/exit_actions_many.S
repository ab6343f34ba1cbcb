# Exit actions added one after another with add = T: every one runs, in the
# order they were added, however many there are (the expression-depth
# limit is 256), also when the frame ends in an error; on.exit() removes
# the last one added; a return() in one stops the ones after it.
added <- function(n) {
	k <- 0
	for(i in 1:n) on.exit(k <- k + 1, add = T)
	on.exit(cat(n, "added,", k, "ran\n"), add = T)
	"value kept"
}
for(n in c(1, 2, 253, 254, 255, 256, 300, 1000)) print(added(n))
failing <- function(n) {
	k <- 0
	for(i in 1:n) on.exit(k <- k + 1, add = T)
	on.exit(cat(n, "added,", k, "ran after the error\n"), add = T)
	stop("in the body")
}
failing(2)
failing(500)
ordered <- function(n) {
	s <- ""
	for(i in 1:n) on.exit(s <- paste(s, "a", sep = ""), add = T)
	on.exit(s <- paste(s, "b", sep = ""), add = T)
	on.exit(cat(nchar(s), substring(s, nchar(s) - 1, nchar(s)), "\n"), add = T)
	invisible()
}
ordered(3)
ordered(400)
removed <- function(n) {
	k <- 0
	for(i in 1:n) on.exit(k <- k + 1, add = T)
	on.exit(cat("removed\n"), add = T)
	on.exit()
	on.exit(cat(k, "of", n, "\n"), add = T)
	0
}
removed(1)
removed(600)
returning <- function(n) {
	for(i in 1:n) on.exit(cat(""), add = T)
	on.exit(cat("before the return\n"), add = T)
	on.exit(return("from the exit action"), add = T)
	on.exit(cat("never\n"), add = T)
	"body value"
}
returning(1)
returning(300)
