# Factors under the operators: == and != compare the texts of the levels,
# not the codes, NA where a code is NA; an ordered factor is ordered by its
# levels; arithmetic and the logical operators have no meaning for a factor
# and give a warning and NA.  match looks at the texts too.
f <- factor(c("a", "b", "c", "a"), c("a", "b"))     # codes 1 2 NA 1
g <- factor(c("b", "b", "a", "a"), c("b", "a"))     # same texts, other order
h <- factor(c("a", "z", "a", "z"))
o <- ordered(c("lo", "hi", "mid", "x"), c("lo", "mid", "hi"))  # codes 1 3 2 NA
p <- ordered(c("hi", "lo", "lo", "mid"), c("lo", "mid", "hi"))
cases <- list(
	"f == text" = list(f == "a", c(T, F, NA, T)),
	"text == f" = list("b" == f, c(F, T, NA, F)),
	"f != text" = list(f != "b", c(T, F, NA, T)),
	"f == texts recycled" = list(f == c("a", "b"), c(T, T, NA, F)),
	"f == f" = list(f == f, c(T, T, NA, T)),
	"f == other level order" = list(f == g, c(F, T, NA, T)),
	"f != other levels" = list(f != h, c(F, T, NA, T)),
	"f == number" = list(f == 1, c(F, F, NA, F)),
	"f == nothing" = list(f == character(0), logical(0)),
	"ordered < text" = list(o < "mid", c(T, F, F, NA)),
	"text > ordered" = list("mid" > o, c(T, F, F, NA)),
	"ordered >= itself" = list(o >= o, c(T, T, T, NA)),
	"ordered > ordered" = list(o > p, c(F, T, T, NA)),
	"ordered <= no level" = list(o <= "zz", c(NA, NA, NA, NA)),
	"ordered == text" = list(o == "hi", c(F, T, F, NA)),
	"match(f, text)" = list(match(f, "a"), c(1, NA, NA, 1)),
	"match(texts, f)" = list(match(c("b", "c", "a"), f), c(2, NA, 1)),
	"match(f, g)" = list(match(f, g), c(3, 1, NA, 3)),
	"match nomatch" = list(match(h, "z", nomatch = 0), c(0, 1, 0, 1)),
	"logical data kept as a factor" = list(is.nan(f) == F, c(T, T, T, T)))
for(i in seq(along = cases)) {
	r <- cases[[i]][[1]]
	ok <- length(r) == length(cases[[i]][[2]]) &&
		all(is.na(r) == is.na(cases[[i]][[2]])) &&
		all(r[!is.na(r)] == cases[[i]][[2]][!is.na(r)])
	cat(names(cases)[i], if(ok) "ok" else "WRONG", "\n")
}
f + 1
-f
f < "b"
f & T
o * 2
o < ordered(c("a", "b"))
# a factor made from a factor keeps its levels, unused ones too, in their
# order; ordered() of a factor orders those levels (both stopped with
# "Argument "levels" is missing")
u <- factor(c("b", "a", "b"), levels = c("b", "c", "a"))
g <- factor(u)
attributes(g)
g == c("b", "a", "b")
ordered(u) < "c"
