# Model formulae, terms, model frames, model matrices and nonlinear least
# squares: the thin functions users call, with the little support of
# factors and data frames that they need.

# A formula is its own call, of class "formula".
"~" <- function(y, model)
{
	x <- if(missing(model)) call("~", substitute(y)) else call("~", substitute(y), substitute(model))
	oldClass(x) <- "formula"
	x
}

# Terms object of a formula: the two compiled passes, then the attributes
# that model frames and model matrices read.
terms <- function(x, ...) UseMethod("terms")
terms.default <- function(x, ...)
{
	v <- attr(x, "terms")
	if(is.null(v)) stop("no terms component")
	v
}
terms.terms <- function(x, ...) x
terms.formula <- function(x, specials = NULL, abb = NULL, neg.out = T, ...)
{
	if(length(abb)) {
		z <- .C("un_abbrev", list(x), as.character(abb), as.character(names(abb)), length(abb))
		x <- z[[1]][[1]]
		oldClass(x) <- "formula"
	}
	p1 <- .C("terms_pass1", list(x), 1, 100, integer(1))
	tl <- p1[[1]][[1]]
	nt <- p1[[2]]
	nv <- p1[[3]]
	resp <- p1[[4]]
	p2 <- .C("terms_pass2", tl, nt, nv, integer(nv * nt), integer(nt), integer(nt),
		vector("list", nv), character(nt), integer(1), as.character(specials),
		length(specials), integer(nv), resp, as.integer(neg.out))
	codes <- matrix(p2[[4]], nv, nt)
	ord <- p2[[6]]
	labels <- p2[[8]]
	vars <- p2[[7]]
	vnames <- character(nv)
	for(i in seq(length = nv)) vnames[i] <- deparse(vars[[i]])[1]
	keep <- ord > 0
	if(resp > 0) keep[resp] <- F
	factors <- codes[, keep, drop = F]
	dimnames(factors) <- list(vnames, labels[keep])
	spec <- NULL
	if(length(specials)) {
		spec <- vector("list", length(specials))
		names(spec) <- specials
		for(i in seq(along = specials)) {
			w <- (1:nv)[p2[[12]] == i]
			if(length(w)) spec[[i]] <- w
		}
	}
	structure(x, variables = vars, factors = factors, order = ord[keep],
		term.labels = labels[keep], intercept = p2[[9]],
		response = as.integer(resp > 0), specials = spec,
		formula = x, class = c("terms", "formula"))
}
