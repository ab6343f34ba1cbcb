# Expansion of formulae into terms, and the coding of each variable in each
# term (1: contrasts, 2: indicators).
t <- terms(y ~ a*b*c)
attr(t, "factors")
attr(t, "order")
c(attr(t, "intercept"), attr(t, "response"), length(attr(t, "variables")))
attr(terms(y ~ (a + b):c), "term.labels")
p <- .C("terms_pass1", list(y ~ x - 1), 1, 10, integer(1))
e <- p[[1]][[1]]
c(deparse(e[[1]]), deparse(e[[2]]), deparse(e[[3]][[1]]), deparse(e[[3]][[2]]))
unlist(p[2:4])
attr(terms(y ~ a + a:b), "factors")
attr(terms(~ x - 1), "factors")
t <- terms(y ~ x - 1)
attr(t, "factors")
attr(t, "intercept")
attr(terms(y ~ x + x), "term.labels")
# The pass-2 orders show the cancellation switch at work.
pass2 <- function(f, cancel) {
	p <- .C("terms_pass1", list(f), 1, 10, integer(1))
	.C("terms_pass2", p[[1]][[1]], p[[2]], p[[3]], integer(p[[2]] * p[[3]]),
		integer(p[[2]]), integer(p[[2]]), vector("list", p[[3]]), character(p[[2]]),
		integer(1), character(0), 0, integer(p[[3]]), p[[4]], cancel)
}
z <- pass2(y ~ a + b - a, 1)
z[[6]]
z <- pass2(y ~ a + b - a, 0)
z[[6]]
z[[8]][1:3]
z <- pass2(y ~ a/b, 1)
z[[5]]
z[[6]]
deparse(z[[7]][[3]])
t <- terms(y ~ 0 + x)
attr(t, "intercept")
f <- y ~ x
f[[3]] <- call("*", quote(a), quote(b), quote(c))
terms(f)
f[[3]] <- call("+", quote(a), quote(b), quote(c))
terms(f)
.C("bit_generate", integer(7), 7, 3, 3)[1:2]
.C("bit_generate", integer(4), 4, 3, 3)[1:2]
.C("bit_xpd", c(3, 5, 7), 3, integer(9), 3)[[3]]
.C("good_fit", c(0,1,0, 0,0,1, 0,1,1), 2, c(0,1,1), c(1,1,2), 3)[[2]]
.C("good_fit", c(0,1,0, 0,0,1), 0, c(0,0,1), c(1,1), 3)[[2]]
.C("ems_coef", double(9), c(1, 3), as.double(c(2, 5)), 2)[[1]]
terms(y ~ (a + b)^2)
attr(terms(y ~ (a + b)^2), "term.labels")
attr(terms(y ~ x:x), "order")
attr(terms(y ~ log(x) + s(z), specials = "s"), "specials")
u <- .C("un_abbrev", list(quote(y ~ aa + log(bb))), c("aa", "bb"), c("alpha", "beta"), 2)
u[[1]][[1]]
.C("un_abbrev", list(quote(y)), c("aa", "aa"), c("alpha", "beta"), 2)
