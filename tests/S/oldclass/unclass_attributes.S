# Removing an old-style class, in each of the four ways, leaves no class
# behind: the object is the one it was before the class was given, its
# other attributes kept, and no method is chosen for it any more.
strip <- list(
	unclass = function(x) unclass(x),
	class = function(x) { class(x) <- NULL; x },
	oldClass = function(x) { oldClass(x) <- NULL; x },
	attr = function(x) { attr(x, "class") <- NULL; x })
given <- 1:3
class(given) <- "zz"
classed <- list(plain = structure(1:3, class = "zz"),
	two = structure(1:3, class = c("ww", "b")),
	named = structure(1:3, names = c("x", "y", "z"), class = "zz"),
	matrix = structure(1:4, dim = c(2, 2), class = "zz"),
	given = given)
bare <- list(plain = 1:3, two = 1:3, named = c(x = 1L, y = 2L, z = 3L),
	matrix = matrix(1:4, 2), given = 1:3)
# way, object, identical to the bare object, attr(, "class"), oldClass,
# inherits any of the classes, the names of attributes()
for(s in names(strip)) for(o in names(classed)) {
	u <- strip[[s]](classed[[o]])
	cat(s, o, identical(u, bare[[o]]), paste(attr(u, "class"), collapse = "/"),
		paste(oldClass(u), collapse = "/"), inherits(u, c("zz", "ww", "b")),
		paste(names(attributes(u)), collapse = "/"), "\n")
}
# the classed objects themselves are untouched
for(o in names(classed)) cat(o, attr(classed[[o]], "class"), "\n")
# print methods are chosen by the class, and no longer after unclass
print.zz <- function(x, ...) cat("zz method\n")
classed$plain
unclass(classed$plain)
unclass(classed$named)
unclass(classed$matrix)
# a new class replaces the whole stored vector
s <- structure(1:3, class = c("a", "b"))
class(s) <- c("p", "q")
attr(s, "class")
c(inherits(s, "q"), inherits(s, "b"))
attributes(s)
# data frames and factors made by the library give their list and codes
d <- unclass(data.frame(a = 1:2, b = c(3, 4)))
c(mode(d), is.null(attr(d, "class")))
names(d)
d$b
f <- unclass(factor(c("u", "v", "u")))
c(mode(f), is.null(attr(f, "class")))
f
attr(f, "levels")
