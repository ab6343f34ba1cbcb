# One-dimensional searches and quadrature at their edges.  The values
# compared come from search_edges_oracle.py (SciPy's brentq,
# minimize_scalar and quad as black boxes) or from closed forms.
#
# Bounds given by name with lower above upper are refused (as SciPy's
# bounded search refuses them), and so is a negative tolerance, which no
# bracket can meet; an interval of zero width or given either way round
# still searches.
f <- function(x) (x - 2)^2
optimize(f, lower = 5, upper = 0)
optimize(f, c(0, 5), tol = -1)
optimize(f, c(0, 5), tol = NA)
abs(optimize(f, c(5, 0))$minimum - 2) < 1e-4
optimize(f, c(1, 1))$minimum
abs(optimize(f, c(0, 5), tol = 0)$minimum - 2) < 1e-8
# uniroot stopped by maxiter answers with a point it evaluated and the
# value there (the smallest |f| seen), never the next trial point with an
# old value; the cases are (f, interval, maxiter).
cases <- list(list(function(x) x^3 - 2, c(0, 3), 0), list(function(x) x^3 - 2, c(0, 3), 1),
	list(function(x) x^3 - 2, c(0, 3), 3), list(cos, c(0, 2), 2), list(function(x) x - 1e-3, c(-1, 1e6), 5))
for(k in cases) {
	z <- uniroot(k[[1]], k[[2]], maxiter = k[[3]])
	print(c(z$iter, z$f.root == k[[1]](z$root), abs(z$f.root) <= min(abs(k[[1]](k[[2]])))))
}
# run to the end they agree with brentq: 1.2599210498948727, 1.5707963267948966
z <- uniroot(function(x) x^3 - 2, c(0, 3), tol = 1e-12)
abs(z$root - 1.2599210498948727) < 1e-11
abs(uniroot(cos, c(0, 2), tol = 1e-12)$root - 1.5707963267948966) < 1e-11
# refused: values at the ends that are not single numbers, tolerances and
# limits that are not numbers
uniroot(function(x) c(x, x), c(-1, 3))
uniroot(function(x) x, c(-1, 3), tol = -1)
uniroot(function(x) x, c(-1, 3), maxiter = NA)
# integrate: with no positive abs.tol, a rel.tol below 50 units of
# rounding cannot be met and is refused, as SciPy's quad refuses it; with
# a positive abs.tol (the default is abs.tol = rel.tol) the roundoff test
# ends the request, as in quad.
g <- function(x) x^2
integrate(g, 0, 1, rel.tol = 0, abs.tol = 0)
integrate(g, 0, 1, rel.tol = -1)
integrate(g, 0, 1, rel.tol = 1e-300, abs.tol = 0)
integrate(g, 0, 1, rel.tol = 1e-300)
integrate(g, 0, 1, rel.tol = NA)
integrate(g, c(0, 1), 2)
integrate(g, 0, 1, subdivisions = 1e9)
# tolerances that can be met still go through: quad's 0.33333333333333337,
# 1.9999999999999991 and 1.772453850905118
abs(integrate(g, 0, 1, rel.tol = 1e-10, abs.tol = 0)$value - 0.33333333333333337) < 1e-15
abs(integrate(function(x) x^-0.5, 0, 1)$value - 2) < 1e-4
abs(integrate(function(x) exp(-x) * x^-0.5, 0, Inf)$value - 1.772453850905118) < 1e-4
