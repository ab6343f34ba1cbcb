# A methods object read back from the meta data is kept there for the
# generic's table; its empty table of definitions, taken by a name and
# extended, must leave the kept object as it was.
setClass("A", representation(x = "numeric"))
setGeneric("comb", function(e1, e2) standardGeneric("comb"))
{
	setGeneric("comb", function(u, v) standardGeneric("comb"))
	setMethod("comb", signature("A", "A"), function(u, v) 9)
}
a <- new("A", x = 1)
comb(a, a)
m <- get(.methodsName("comb"), where = .metaWhere(1), meta = 1)
length(m[[2]])
check.object(m)
# the kept object's empty component taken by a name and replaced into,
# at the top level and in a function
setGeneric("pair", function(p, q) standardGeneric("pair"))
{
	setGeneric("pair", function(r, s) standardGeneric("pair"))
	kept <- get(.methodsName("pair"), where = .metaWhere(1), meta = 1)
	defs <- kept[[2]]
	defs[[1]] <- "one"
	c(length(defs), length(kept[[2]]))
}
length(get(.methodsName("pair"), where = .metaWhere(1), meta = 1)[[2]])
grow <- function(name) {
	kept <- .plain(get(.methodsName(name), where = .metaWhere(1), meta = 1))
	argn <- kept[[1]][[4]]
	defs <- kept[[2]]
	defs[[length(defs) + 1]] <- argn
	defs[[length(defs) + 1]] <- "two"
	kept[[2]] <- defs
	c(length(defs), length(kept[[2]]), length(kept[[2]][[1]]), check.object(kept))
}
{
	setGeneric("pair", function(r, s) standardGeneric("pair"))
	grow("pair")
}
length(get(.methodsName("pair"), where = .metaWhere(1), meta = 1)[[2]])
check.object(get(.methodsName("pair"), where = .metaWhere(1), meta = 1))
# ... passed as an argument, taken in a loop and by a function of the block
h <- function(d) { d[[1]] <- "x"; length(d) }
{
	setGeneric("pair", function(r, s) standardGeneric("pair"))
	kept <- get(.methodsName("pair"), where = .metaWhere(1), meta = 1)
	r1 <- h(kept[[2]])
	for (i in 1:2) { d <- kept[[2]]; d[[i]] <- i }
	w <- function() { e <- kept[[2]]; e[[1]] <- 1; e }
	z <- w()
	c(r1, length(d), length(z), length(kept[[2]]),
		length(get(.methodsName("pair"), where = .metaWhere(1), meta = 1)[[2]]))
}
# nested components read and kept by a name, the list replaced after
l <- list(list(1, 2, 3, c("a", "b")), list(), "z")
k <- l[[1]][[4]]
l2 <- l
l2[[2]] <- k
l2[[1]][[4]] <- "c"
list(k, l[[1]][[4]], l2[[1]][[4]], l2[[2]], length(l[[2]]))
f <- function(l) {
	k <- l[[1]][[4]]
	d <- l[[2]]
	d[[1]] <- k
	l[[2]] <- d
	l[[1]][[4]][1] <- "q"
	list(k, d, l[[1]][[4]], check.object(l))
}
f(l)
l[[1]][[4]]
length(l[[2]])
