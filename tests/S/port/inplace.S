# nlminb and nlregb let the compiled routines update their work vectors
# in place.  Two things must hold: the iterates are those of a plain loop
# over .Fortran that copies every argument on every call (the same
# arithmetic, so identical, not merely close), and no value the user's
# functions see or keep is changed afterwards.
n <- 20
odd <- seq(1, n, by = 2)
even <- odd + 1
fr <- function(x) { a <- x[even] - x[odd]^2; sum(100 * a^2 + (1 - x[odd])^2) }
gr <- function(x) { a <- x[even] - x[odd]^2; g <- double(n); g[odd] <- -400 * x[odd] * a - 2 * (1 - x[odd]); g[even] <- 200 * a; g }
hs <- function(x) {
	h <- matrix(0, n, n)
	for(i in odd) {
		h[i, i] <- 1200 * x[i]^2 - 400 * x[i + 1] + 2
		h[i, i + 1] <- h[i + 1, i] <- -400 * x[i]
		h[i + 1, i + 1] <- 200
	}
	h
}
x0 <- rep(c(-1.2, 1), n / 2)
lo <- -2
up <- rep(c(2, 0.8), n / 2)
# The plain loop: kind 0 by function values, 1 with the gradient, 2 with
# the Hessian (lower triangle by rows).
plain <- function(kind) {
	liv <- 59 + 3 * n
	lv <- 78 + (n * (n + 27)) %/% 2 + 2 * n + 6
	lh <- (n * (n + 1)) %/% 2
	z <- .Fortran("divset", as.integer(2), integer(liv), as.integer(liv), as.integer(lv), double(lv))
	iv <- z[[2]]
	v <- z[[5]]
	x <- x0
	d <- rep(1., n)
	b <- as.double(rbind(rep(lo, n), up))
	fx <- 0
	g <- double(n)
	h <- double(lh)
	k <- integer(0)
	for(i in 1:n) k <- c(k, (seq(length = i) - 1) * n + i)
	repeat {
		if(kind == 0) {
			z <- .Fortran("mnb0", as.integer(n), x, d, b, as.double(fx), as.integer(liv), iv, as.integer(lv), v)
			iv <- z[[7]]
			v <- z[[9]]
		}
		else if(kind == 1) {
			z <- .Fortran("mnb1", as.integer(n), x, d, b, as.double(fx), g, as.integer(liv), iv, as.integer(lv), v)
			iv <- z[[8]]
			v <- z[[10]]
		}
		else {
			z <- .Fortran("mnb2", as.integer(n), x, d, b, as.double(fx), g, as.integer(lh), h, as.integer(liv), iv,
				as.integer(lv), v)
			iv <- z[[10]]
			v <- z[[12]]
		}
		x <- z[[2]]
		d <- z[[3]]
		if(iv[1] == 1 || (kind == 0 && iv[1] == 2)) fx <- fr(x)
		else if(iv[1] == 2) {
			g <- gr(x)
			if(kind == 2) h <- as.double(hs(x))[k]
		}
		else break
	}
	list(x = x, f = v[10], counts = c(iv[1], iv[31], iv[6], iv[30]))
}
same <- function(r, p)
	identical(r$parameters, p$x) && identical(r$objective, p$f) &&
		identical(c(r$code, r$iterations, r$f.evaluations, r$g.evaluations), p$counts)
r0 <- nlminb(x0, fr, lower = lo, upper = up)
r1 <- nlminb(x0, fr, gr, lower = lo, upper = up)
r2 <- nlminb(x0, fr, gr, hs, lower = lo, upper = up)
c(same(r0, plain(0)), same(r1, plain(1)), same(r2, plain(2)))
# The runs are not trivial: the even variables end on their bound 0.8.
c(r1$iterations > 20, all(r1$parameters[even] == 0.8))
# Every point the objective and gradient were given, kept as they were
# given, still holds the values it had then.
kept <- list()
sums <- NULL
fk <- function(x) {
	kept <<- c(kept, list(x))
	sums <<- c(sums, sum(x))
	fr(x)
}
gk <- function(x) {
	kept <<- c(kept, list(x))
	sums <<- c(sums, sum(x))
	gr(x)
}
r <- nlminb(x0, fk, gk, lower = lo, upper = up)
now <- NULL
for(i in seq(along = kept)) now <- c(now, sum(kept[[i]]))
c(length(kept) == r$f.evaluations + r$g.evaluations, identical(now, sums), length(unique(sums)) > 20)
# The start vector and the scale are the caller's and stay as they were.
s0 <- x0
sc <- rep(1, n)
r <- nlminb(s0, fr, gr, scale = sc, lower = lo, upper = up)
c(identical(s0, x0), identical(sc, rep(1, n)))
