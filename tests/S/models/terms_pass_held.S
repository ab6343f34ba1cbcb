# The first pass of terms hands its expression back in the list it was
# given: a list made for the call alone, holding a value no formula shares
# (a number, a vector), and a formula a variable holds.  The terms, their
# count, the variable count and the response are worked out by hand; the
# values the lists held keep theirs when the expression is changed.
p <- .C("terms_pass1", list(3 + 0), 1, 100, integer(1))
unlist(p[2:4])
p[[1]][[1]]
v <- c(1.5, 2.5)
for(i in 1:3) p <- .C("terms_pass1", list(v * 1), 1, 100, integer(1))
p[[1]][[1]][[1]] <- 9
p[[1]][[1]]
v
g <- function(x) .C("terms_pass1", list(x - 1), 1, 100, integer(1))[[1]]
g(5)
f <- y ~ log(x) + a:b
p <- .C("terms_pass1", list(f), 1, 100, integer(1))
unlist(p[2:4])
e <- p[[1]][[1]]
e[[2]][[2]] <- 7
e
f
# The second pass puts each variable into the list it was given for them,
# here lists made for the call: the response and the text are variables
# held by the terms as well.
tl <- .C("terms_pass1", list(y ~ "a" + b), 1, 100, integer(1))[[1]][[1]]
p2 <- .C("terms_pass2", tl, 3, 3, integer(9), integer(3), integer(3), list(1 + 0, 2 + 0, 3 + 0),
	character(3), integer(1), character(0), 0, integer(3), 1, 1)
p2[[7]]
p2[[8]]
tl
p2 <- .C("terms_pass2", list(3 + 0, quote(a)), 2, 2, integer(4), integer(2), integer(2), list(0 + 0, 0 + 0),
	character(2), integer(1), character(0), 0, integer(2), 1, 1)
p2[[7]]
