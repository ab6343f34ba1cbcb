# x[i] <- v where i reaches past the end grows x to the largest position (a
# logical subscript: to its length, even where it is FALSE); the new places
# that take no value hold the fill of the mode: NA for logical, integer,
# numeric and complex data, the empty string for character data, NULL for
# list components.  A factor grows the same way, a new place a missing code.
grow <- function(x, i, v) { x[i] <- v; x }
same <- function(a, b) length(a) == length(b) && mode(a) == mode(b) &&
	all(is.na(a) == is.na(b)) && all(a[!is.na(a)] == b[!is.na(b)])
cases <- list(
	"logical at 3" = list(grow(T, 3, F), c(T, NA, F)),
	"integer at 4" = list(grow(1:2, 4, 7L), c(1L, 2L, NA, 7L)),
	"numeric at 3" = list(grow(1.5, 3, 2), c(1.5, NA, 2)),
	"complex at 2" = list(grow(1i, 3, 2i), c(1i, NA, 2i)),
	"character at 3" = list(grow("a", 3, "c"), c("a", "", "c")),
	"character from empty" = list(grow(character(0), 2, "x"), c("", "x")),
	"logical subscript, all FALSE" = list(grow(character(0), c(F, F), "x"), c("", "")),
	"logical subscript past end" = list(grow(c(1, 2), c(F, T, F, F), 9), c(1, 9, NA, NA)),
	"logical subscript recycled value" = list(grow(1, c(T, F, T), c(5, 6)), c(5, NA, 6)),
	"numeric value into integer" = list(grow(1:2, 3, 0.5), c(1, 2, 0.5)),
	"character value into numeric" = list(grow(1, 3, "z"), c("1", "", "z")),
	"nothing to put" = list(grow(1:2, 5, integer(0)), 1:2))
for(i in seq(along = cases))
	cat(names(cases)[i], if(same(cases[[i]][[1]], cases[[i]][[2]])) "ok" else "WRONG", "\n")
l <- list(1)
l[3] <- list("c")
c(length(l), is.null(l[[2]]), l[[3]] == "c")
f <- factor(c("a", "b"))
f[4] <- "a"
as.vector(unclass(f))
levels(f)
