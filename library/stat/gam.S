# Additive models: a parametric part (the model matrix of the formula)
# plus one smooth function per s() (smoothing spline) or lo() (local
# regression) term, fitted by backfitting.  Poisson and binomial models
# are fitted by local scoring: between backfits the compiled loop hands
# the additive predictor to S through the list "c.list", and the
# call-back .gam.reweight recomputes the working response "z", the working
# weights "wz" and whether "one.more" iteration is wanted.  The list and
# everything the expression reads live in a frame of their own.

# A smoothing-spline term: df is the degrees of freedom of the term beyond
# the intercept (1 is the straight line); a nonzero spar fixes lambda.
s <- function(x, df = 4, spar = 0)
{
	if(!.numeric.data(x)) stop("x must be numeric")
	x <- as.double(x)
	attr(x, "df") <- df
	attr(x, "spar") <- spar
	x
}

# A local-regression term in one or more variables; degree 2 adds the
# squares and cross-products to the term's polynomial part.
lo <- function(..., span = 0.5, degree = 1)
{
	vars <- list(...)
	d <- length(vars)
	if(d < 1) stop("lo() needs at least one variable")
	if(!.one.flag(degree) || degree < 0 || degree > 2) stop("degree must be 0, 1 or 2")
	if(!(span > 0 && span <= 1)) stop("span must be above 0 and at most 1")
	m <- NULL
	for(i in 1:d) m <- cbind(m, as.double(vars[[i]]))
	if(degree == 2) {
		for(i in 1:d) for(j in i:d) m <- cbind(m, m[, i] * m[, j])
	}
	attr(m, "span") <- span
	attr(m, "degree") <- degree
	attr(m, "nvars") <- d
	m
}

# y log(y / mu), taken as 0 where y is 0.
.gam.ylogy <- function(y, mu)
{
	r <- y * 0
	pos <- y > 0
	r[pos] <- y[pos] * log(y[pos]/mu[pos])
	r
}

# Deviance of a fit with means mu.
.gam.deviance <- function(family, y, mu, pw)
{
	if(family == "gaussian") sum(pw * (y - mu)^2)
	else if(family == "poisson") 2 * sum(pw * (.gam.ylogy(y, mu) - (y - mu)))
	else 2 * sum(pw * (.gam.ylogy(y, mu) + .gam.ylogy(1 - y, 1 - mu)))
}

# Means from the additive predictor.
.gam.mu <- function(family, eta)
	if(family == "poisson") exp(eta) else if(family == "binomial") 1/(1 + exp( - eta)) else eta

# Means kept off the ends of the family's range for the working weights
# and response: a fitted probability of exactly 0 or 1 (or a Poisson mean
# of 0), as separated data drive the predictor off to infinity, would
# otherwise give the working weight 0 and the working response 0/0.
.gam.inner.mu <- function(family, mu)
{
	eps <- 1e-10
	if(family == "binomial") {
		mu[mu < eps] <- eps
		mu[mu > 1 - eps] <- 1 - eps
	} else if(family == "poisson") mu[mu < eps] <- eps
	mu
}

# The local-scoring step: from c.list$fit, the new working response and
# weights, and whether the deviance still moves.  It runs in the fitting
# frame, which keeps the iteration count and the last deviance.
.gam.reweight <- function(c.list, y, pw, family, state, epsilon, maxit)
{
	eta <- c.list$fit
	mu <- .gam.mu(family, eta)
	dev <- .gam.deviance(family, y, mu, pw)
	mu <- .gam.inner.mu(family, mu)
	dmu <- if(family == "poisson") mu else mu * (1 - mu)
	iter <- state[1] + 1
	moving <- abs(dev - state[2])/(dev + 0.1) > epsilon
	more <- moving && iter < maxit
	list(fit = eta, wz = pw * dmu, z = eta + (y - mu)/dmu, one.more = more,
		state = c(iter, dev, moving))
}

gam <- function(formula, family = "gaussian", data = list(), weights = NULL,
	epsilon = 1e-4, maxit = 30, bf.epsilon = 1e-3, bf.maxit = 30)
{
	if(!is.character(family) || length(family) != 1 ||
		!any(family == c("gaussian", "poisson", "binomial")))
		stop("family must be \"gaussian\", \"poisson\" or \"binomial\"")
	if(!inherits(formula, "formula") && !inherits(formula, "terms") && is.null(attr(formula, "terms")))
		stop("formula must be a formula")
	if(length(weights) > 0 && !.numeric.data(weights)) stop("weights must be numeric")
	# (a number names the frame whose variables the formula uses)
	if(!is.null(data) && !is.list(data) && !.one.count(data, 1))
		stop("data must be a data frame, a list or a frame number")
	tt <- terms(formula, specials = c("s", "lo"), data = data)
	mf <- model.frame(tt, data)
	y <- as.double(mf[[1]])
	X <- model.matrix(tt, mf)
	n <- nrow(X)
	p <- ncol(X)
	if(p == 0) stop("the model has no terms and no intercept")
	if(!.one.number(epsilon)) stop("epsilon must be one number")
	if(!.one.count(maxit)) stop("maxit must be one whole number, 0 or more")
	if(!.one.number(bf.epsilon)) stop("bf.epsilon must be one number")
	if(!.one.count(bf.maxit)) stop("bf.maxit must be one whole number, 0 or more")
	pw <- if(is.null(weights)) rep(1, n) else as.double(weights)
	pw <- as.double(pw)
	if(length(pw) != n) stop("weights must have one value per observation")
	if(any(is.na(y)) || any(is.na(X)) || any(is.na(pw))) stop("missing values in the model")
	if(any(pw < 0)) stop("weights must be non-negative")
	if(!any(pw > 0)) stop("the weights must not all be 0")
	if(family == "poisson" && any(y < 0)) stop("negative values not allowed for the Poisson family")
	if(family == "binomial" && (any(y < 0) || any(y > 1)))
		stop("the binomial response must be a proportion between 0 and 1")
	sp <- attr(tt, "specials")
	vnames <- names(mf)
	asg <- attr(X, "assign")
	sterms <- sp$s
	lterms <- sp$lo
	if(length(sterms) && length(lterms)) stop("s() and lo() terms can't be mixed in one model")
	smooth.idx <- c(sterms, lterms)
	q <- length(smooth.idx)
	labels <- vnames[smooth.idx]
	cols <- list()
	for(k in seq(length = q)) cols[[k]] <- asg[[labels[k]]]
	callback <- if(family == "gaussian") 0 else 1
	# starting values of the local-scoring iterations
	if(family == "gaussian") {
		z <- y
		wz <- pw
		fr <- 0
	} else {
		mu <- if(family == "poisson") y + 0.1 else (pw * y + 0.5)/(pw + 1)
		eta <- if(family == "poisson") log(mu) else log(mu/(1 - mu))
		dmu <- if(family == "poisson") mu else mu * (1 - mu)
		z <- eta + (y - mu)/dmu
		wz <- pw * dmu
		fr <- new.frame(list(c.list = list(fit = eta, wz = wz, z = z, one.more = T,
			state = c(0, 0, 1)), y = y, pw = pw, family = family, maxit = maxit,
			epsilon = epsilon), T)
		.C("init_call", as.integer(fr), list(quote(c.list <- .gam.reweight(c.list, y, pw,
			family, c.list$state, epsilon, maxit))))
	}
	smooth <- matrix(0, n, q)
	var <- matrix(0, n, q)
	if(q == 0) {
		fit <- .Fortran("glmfit", as.double(X), as.integer(n), as.integer(p), as.integer(callback),
			y = as.double(z), w = as.double(wz), coef = double(p), eta = double(n),
			effects = double(n), double(n * p), double(p), as.integer(0), as.integer(1:p),
			double(3 * n))
		nl.df <- numeric(0)
		bf.iter <- 1
	} else if(length(sterms)) {
		which <- integer(q)
		df <- double(q)
		spar <- double(q)
		for(k in 1:q) {
			if(length(cols[[k]]) != 1) stop("s() takes one variable")
			which[k] <- cols[[k]][1]
			df[k] <- attr(mf[[labels[k]]], "df")
			spar[k] <- attr(mf[[labels[k]]], "spar")
		}
		match.m <- matrix(0, n, q)
		nef <- integer(q)
		for(k in 1:q) {
			xk <- X[, which[k]]
			ux <- sort(unique(xk))
			if(length(ux) < 4) stop(paste("need at least four unique values in", labels[k]))
			match.m[, k] <- match(xk, ux)
			nef[k] <- length(ux)
			# (the smoother cannot reach more degrees of freedom than it
			# has distinct values, nor fewer than the straight line's)
			if(spar[k] == 0 && (!(df[k] >= 1) || df[k] > nef[k]))
				stop(paste("df of", labels[k], "must be at least 1 and at most the number of unique values,",
					nef[k]))
		}
		fit <- .Fortran("bakfit", as.integer(callback), as.double(X),
			control = as.integer(c(n, p, q, 1, 0, bf.maxit, 0)), y = as.double(z),
			w = as.double(wz), as.integer(which), spar = as.double(spar), dof = as.double(df),
			as.integer(match.m), as.integer(nef), etal = double(n), s = as.double(smooth),
			eta = double(n), coef = double(p), var = as.double(var), as.double(bf.epsilon),
			double(n * p), double(p), as.integer(1:p), double(q + 5 * n))
		nl.df <- fit$dof - 1
		bf.iter <- fit$control[5]
	} else {
		which <- integer(q)
		d <- integer(q)
		pk <- integer(q)
		degree <- integer(q)
		nef <- integer(q)
		liv <- integer(q)
		lv <- integer(q)
		nvmax <- integer(q)
		span <- double(q)
		match.m <- matrix(0, n, q)
		for(k in 1:q) {
			v <- mf[[labels[k]]]
			which[k] <- cols[[k]][1]
			pk[k] <- length(cols[[k]])
			d[k] <- attr(v, "nvars")
			degree[k] <- attr(v, "degree")
			span[k] <- attr(v, "span")
			xk <- X[, which[k] + seq(length = d[k]) - 1, drop = F]
			key <- as.character(xk[, 1])
			for(j in seq(length = d[k] - 1)) key <- paste(key, as.character(xk[, j + 1]))
			ukey <- unique(key)
			match.m[, k] <- match(key, ukey)
			nef[k] <- length(ukey)
			nf <- min(nef[k], floor(nef[k] * span[k]))
			nv <- max(200, nef[k])
			kk <- if(degree[k] == 0) 1 else if(degree[k] == 1) d[k] + 1 else ((d[k] + 2) * (d[k] + 1)) %/% 2
			nvmax[k] <- nv
			liv[k] <- 50 + (2^d[k] + 4) * nv + 2 * nef[k] + nf * nv
			lv[k] <- 50 + (3 * d[k] + 3) * nv + nef[k] + nf * (kk + 2) + (d[k] + 1) * nv * nf
		}
		area <- sum((pk + d + 4) * nef + 3 * pk + 5)
		fit <- .Fortran("baklo", as.integer(callback), as.double(X), y = as.double(z), w = as.double(wz),
			control = as.integer(c(n, p, q, 0, bf.maxit, 0)),
			as.integer(c(which, d, pk, degree, nef, liv, lv, nvmax)), as.double(c(span, bf.epsilon)),
			as.integer(match.m), etal = double(n), s = as.double(smooth), eta = double(n),
			coef = double(p), var = as.double(var), dof = double(q), double(n * p), double(p),
			as.integer(1:p), integer(sum(liv)), double(sum(lv)), double(9 * n + area))
		nl.df <- fit$dof
		bf.iter <- fit$control[4]
	}
	eta <- fit$eta
	coef <- fit$coef
	names(coef) <- dimnames(X)[[2]]
	mu <- .gam.mu(family, eta)
	if(q > 0) {
		smooth <- matrix(fit$s, n, q)
		var <- matrix(fit$var, n, q)
		dimnames(smooth) <- list(NULL, labels)
		dimnames(var) <- list(NULL, labels)
		names(nl.df) <- labels
	}
	dev <- .gam.deviance(family, y, mu, pw)
	object <- list(coefficients = coef, additive.predictors = eta, fitted.values = mu,
		smooth = smooth, var = var, nl.df = nl.df, residuals = y - mu, deviance = dev,
		weights = fit$w, prior.weights = pw, y = y, family = family, bf.iter = bf.iter,
		iter = 1, formula = formula)
	if(callback) {
		state <- get("c.list", frame = fr)$state
		clear.frame(fr)
		object$iter <- state[1]
		if(state[1] >= maxit && state[3])
			warning(paste("local scoring did not converge in", maxit, "iterations"))
	}
	class(object) <- "gam"
	object
}

print.gam <- function(x, ...)
{
	cat("Additive model (", x$family, ")\n", sep = "")
	cat("Coefficients:\n")
	print(x$coefficients)
	if(length(x$nl.df)) {
		cat("Nonlinear degrees of freedom:\n")
		print(x$nl.df)
	}
	cat("Deviance:", x$deviance, "\n")
	invisible(x)
}
