# Arithmetic: the operators over S_do_op (operation index 1 to 18), the
# element-wise mathematical functions over do_math (codes 101 to 136; 107
# is the common logarithm, 129 the binary one, 139 the cumulative minimum), the
# summaries over do_summary (114 to 120) and their grouped forms over
# S_igroup_summary, the NA questions over S_na_funs, which.min and which.max.
# A unary operator is the same routine given one operand.

"^" <- function(e1, e2) .Internal(e1 ^ e2, "S_do_op", T, 1)
"%/%" <- function(e1, e2) .Internal(e1 %/% e2, "S_do_op", T, 2)
"%%" <- function(e1, e2) .Internal(e1 %% e2, "S_do_op", T, 3)
"*" <- function(e1, e2) .Internal(e1 * e2, "S_do_op", T, 4)
"+" <- function(e1, e2) .Internal(e1 + e2, "S_do_op", T, 5)
"-" <- function(e1, e2) .Internal(e1 - e2, "S_do_op", T, 6)
"/" <- function(e1, e2) .Internal(e1 / e2, "S_do_op", T, 7)
"|" <- function(e1, e2) .Internal(e1 | e2, "S_do_op", T, 8)
"&" <- function(e1, e2) .Internal(e1 & e2, "S_do_op", T, 9)
"!=" <- function(e1, e2) .Internal(e1 != e2, "S_do_op", T, 10)
"<" <- function(e1, e2) .Internal(e1 < e2, "S_do_op", T, 11)
"<=" <- function(e1, e2) .Internal(e1 <= e2, "S_do_op", T, 12)
"==" <- function(e1, e2) .Internal(e1 == e2, "S_do_op", T, 13)
">" <- function(e1, e2) .Internal(e1 > e2, "S_do_op", T, 14)
">=" <- function(e1, e2) .Internal(e1 >= e2, "S_do_op", T, 15)
"!" <- function(x) .Internal(! x, "S_do_op", T, 17)
sign <- function(x) .Internal(sign(x), "S_do_op", T, 18)

abs <- function(x) .Internal(abs(x), "do_math", T, 101)
floor <- function(x) .Internal(floor(x), "do_math", T, 102)
ceiling <- function(x) .Internal(ceiling(x), "do_math", T, 103)
trunc <- function(x) .Internal(trunc(x), "do_math", T, 104)
round <- function(x, digits = 0) .Internal(round(x, digits), "do_math", T, 105)
signif <- function(x, digits = 6) .Internal(signif(x, digits), "do_math", T, 130)
log <- function(x, base)
	if(missing(base)) .Internal(log(x), "do_math", T, 106) else
	if(mode(base) != "numeric" && mode(base) != "logical" && mode(base) != "complex")
		stop("base must be a number") else
	if(length(base) == 1 && !is.na(base) && base == 10) log10(x) else
	if(length(base) == 1 && !is.na(base) && base == 2) log2(x) else
	if(length(x) && length(base) && max(length(x), length(base)) %% min(length(x), length(base)))
		stop("x and base must have lengths that are multiples of each other") else
	.Internal(log(x), "do_math", T, 106) / .Internal(log(base), "do_math", T, 106)
log10 <- function(x) .Internal(log10(x), "do_math", T, 107)
log2 <- function(x) .Internal(log2(x), "do_math", T, 129)
log1p <- function(x) .Internal(log1p(x), "do_math", T, 135)
exp <- function(x) .Internal(exp(x), "do_math", T, 108)
expm1 <- function(x) .Internal(expm1(x), "do_math", T, 136)
sqrt <- function(x) .Internal(sqrt(x), "do_math", T, 115)
sin <- function(x) .Internal(sin(x), "do_math", T, 109)
cos <- function(x) .Internal(cos(x), "do_math", T, 110)
tan <- function(x) .Internal(tan(x), "do_math", T, 121)
atan <- function(x, y)
	if(missing(y)) .Internal(atan(x), "do_math", T, 111) else
	.Internal(atan(x, y), "do_math", T, 111)
asin <- function(x) .Internal(asin(x), "do_math", T, 112)
acos <- function(x) .Internal(acos(x), "do_math", T, 113)
sinh <- function(x) .Internal(sinh(x), "do_math", T, 122)
cosh <- function(x) .Internal(cosh(x), "do_math", T, 123)
tanh <- function(x) .Internal(tanh(x), "do_math", T, 124)
asinh <- function(x) .Internal(asinh(x), "do_math", T, 125)
acosh <- function(x) .Internal(acosh(x), "do_math", T, 126)
atanh <- function(x) .Internal(atanh(x), "do_math", T, 127)
gamma <- function(x) .Internal(gamma(x), "do_math", T, 131)
lgamma <- function(x) .Internal(lgamma(x), "do_math", T, 132)
cumsum <- function(x) .Internal(cumsum(x), "do_math", T, 128)
cumprod <- function(x) .Internal(cumprod(x), "do_math", T, 133)
cummax <- function(x) .Internal(cummax(x), "do_math", T, 134)
cummin <- function(x) .Internal(cummin(x), "do_math", T, 139)

max <- function(..., na.rm = F) .Internal(max(..., na.rm), "do_summary", T, 114)
min <- function(..., na.rm = F) .Internal(min(..., na.rm), "do_summary", T, 115)
sum <- function(..., na.rm = F) .Internal(sum(..., na.rm), "do_summary", T, 116)
prod <- function(..., na.rm = F) .Internal(prod(..., na.rm), "do_summary", T, 117)
range <- function(..., na.rm = F) .Internal(range(..., na.rm), "do_summary", T, 118)
any <- function(..., na.rm = F) .Internal(any(..., na.rm), "do_summary", T, 119)
all <- function(..., na.rm = F) .Internal(all(..., na.rm), "do_summary", T, 120)

is.na <- function(x) .Internal(is.na(x), "S_na_funs", T, 0)
which.na <- function(x) .Internal(which.na(x), "S_na_funs", T, 1)
which.nan <- function(x) .Internal(which.nan(x), "S_na_funs", T, 2)
is.nan <- function(x) .Internal(is.nan(x), "S_na_funs", T, 3)
which.inf <- function(x) .Internal(which.inf(x), "S_na_funs", T, 4)
is.infinite <- function(x) .Internal(is.infinite(x), "S_na_funs", T, 5)
anyMissing <- function(x) .Internal(anyMissing(x), "S_na_funs", T, 9)

which.min <- function(x) .Internal(which.min(x), "S_which_minmax", T, 137)
which.max <- function(x) .Internal(which.max(x), "S_which_minmax", T, 138)

# Group codes may be given as any numbers: the routine reads integers.  An
# element whose code is NA belongs to no group, so the default number of
# groups leaves such codes out.
# The group codes of the igroup summaries: numbers (a factor's codes) or
# texts of numbers; what else is given as group is refused against the call
# typed.
.igroup.codes <- function(group)
{
	if(!.numeric.data(group)) {
		frame.attr("name.caller") <- T
		stop("group must be numbers: the group of each value")
	}
	as.integer(group)
}
igroupMaxs <- function(x, group = NULL, na.rm = F, weights = NULL, ngroups = max(1, group, na.rm = T)) {
	if(!is.null(group)) group <- .igroup.codes(group)
	.Internal(igroupMaxs(x, group, ngroups, na.rm, weights), "S_igroup_summary", T, 114)
}
igroupMins <- function(x, group = NULL, na.rm = F, weights = NULL, ngroups = max(1, group, na.rm = T)) {
	if(!is.null(group)) group <- .igroup.codes(group)
	.Internal(igroupMins(x, group, ngroups, na.rm, weights), "S_igroup_summary", T, 115)
}
igroupSums <- function(x, group = NULL, na.rm = F, weights = NULL, ngroups = max(1, group, na.rm = T)) {
	if(!is.null(group)) group <- .igroup.codes(group)
	.Internal(igroupSums(x, group, ngroups, na.rm, weights), "S_igroup_summary", T, 116)
}
igroupProds <- function(x, group = NULL, na.rm = F, weights = NULL, ngroups = max(1, group, na.rm = T)) {
	if(!is.null(group)) group <- .igroup.codes(group)
	.Internal(igroupProds(x, group, ngroups, na.rm, weights), "S_igroup_summary", T, 117)
}
igroupAnys <- function(x, group = NULL, na.rm = F, ngroups = max(1, group, na.rm = T)) {
	if(!is.null(group)) group <- .igroup.codes(group)
	.Internal(igroupAnys(x, group, ngroups, na.rm), "S_igroup_summary", T, 119)
}
igroupAlls <- function(x, group = NULL, na.rm = F, ngroups = max(1, group, na.rm = T)) {
	if(!is.null(group)) group <- .igroup.codes(group)
	.Internal(igroupAlls(x, group, ngroups, na.rm), "S_igroup_summary", T, 120)
}
igroupMeans <- function(x, group = NULL, na.rm = F, weights = NULL, ngroups = max(1, group, na.rm = T)) {
	if(!is.null(group)) group <- .igroup.codes(group)
	.Internal(igroupMeans(x, group, ngroups, na.rm, weights), "S_igroup_summary", T, 135)
}

# Parts of complex numbers, element by element, through the complex array
# routines; the result keeps the argument's names, or its dim and dimnames.
# A missing element gives NA (Mod keeps a NaN as NaN).
cx.shape <- function(r, z) {
	if(!is.null(d <- dim(z))) {
		if(prod(d) != length(r)) stop("z must be a vector as long as r")
		dim(r) <- d
		if(!is.null(dn <- dimnames(z))) dimnames(r) <- dn
	} else if(!is.null(nm <- names(z))) {
		if(length(nm) != length(r) || is.function(z)) stop("z must be a vector as long as r")
		names(r) <- nm
	}
	r
}
cx.part <- function(z, routine) {
	m <- mode(z)
	if(m != "complex" && m != "numeric" && m != "logical" && m != "NULL")
		{ frame.attr("name.caller") <- T; stop("z must be numbers (complex or not)") }
	n <- length(z)
	cx.shape(.C(routine, as.complex(z), n, out = double(n), NAOK = T, specialsok = T)$out, z)
}
Re <- function(z) cx.part(z, "cx_re")
Im <- function(z) cx.part(z, "cx_im")
Mod <- function(z) cx.part(z, "cx_mod")
Arg <- function(z) cx.part(z, "cx_arg")
Conj <- function(z) {
	if(!is.complex(z)) return(z)
	cx.shape(.C("cx_conj", z = as.complex(z), length(z), double(0), NAOK = T, specialsok = T)$z, z)
}
