# nlminb, nlregb and ms at the edges of their input.  Reference values
# from input_edges_oracle.py (SciPy's minimize and least_squares as black
# boxes) and closed forms.
f <- function(x) sum((x - c(1, 2))^2)
g <- function(x) 2 * (x - c(1, 2))
r <- function(p) (1:4) - p[1] * (1:4)^p[2]
# Input no optimiser can be given is refused in words (these were errors
# of the .Fortran interface naming an argument number, or went through as
# numbers the optimiser never saw).
nlminb(c(NA, 0), f)
nlminb(c(Inf, 0), f)
nlminb(c(0, 0), f, lower = NA)
nlminb(c(0, 0), f, scale = NA)
nlminb(c(0, 0), f, control = list(iter.max = NA))
nlminb(c(0, 0), f, control = list(rel.tol = "small"))
nlminb(c(0, 0), f, control = list(eval.max = c(10, 20)))
nlregb(0, c(1, 1), r)
nlregb(2.5, c(1, 1), r)
nlregb(NA, c(1, 1), r)
nlregb(4, c(1, NA), r)
# an objective of other than one value (its first value was used, or an
# empty one counted as not computable)
nlminb(c(0, 0), function(x) x)
nlminb(c(0, 0), function(x) numeric(0))
# Input the optimiser refuses comes back with its code, a message in
# words and no value (the value was 0, the residuals zeros never computed).
# The cases: (code, message, objective) for crossed bounds, a scale of 0,
# a negative rel.tol.
show3 <- function(z) print(c(z$code, z$message, is.na(z$objective)))
show3(nlminb(c(0, 0), f, lower = c(3, 0), upper = c(2, 5)))
show3(nlminb(c(0, 0), f, scale = 0))
show3(nlminb(c(0, 0), f, g, control = list(rel.tol = -1)))
z <- nlregb(4, c(1, 1), r, lower = c(2, 0), upper = c(1, 5))
print(c(z$code, z$message, is.na(z$objective), all(is.na(z$residuals))))
z <- ms(~ (y - a * exp(-b * x))^2, list(x = 1:4, y = exp(-(1:4))), start = list(a = 1, b = 1), scale = 0)
print(c(z$code, z$message, is.na(z$value)))
# Not computable at the start: the objective is the value the function
# gave there (it was 0); for nlregb the sum of squares of the residuals
# it gave (here finite residuals whose squares overflow).
for(bad in list(NA, Inf)) show3(nlminb(c(0, 0), function(x) bad))
nlminb(c(0, 0), function(x) Inf)$objective
z <- nlregb(3, c(1, 1), function(p) p[1] * c(1e200, 2e200, 3e200))
print(c(z$code, z$message, z$objective))
z$residuals
# An objective unbounded below sends the iterates beyond 1e100; the run
# ends at the evaluation limit with them (it stopped in the interface on
# the first infinite value in the work array).  SciPy's BFGS runs off too.
z <- nlminb(c(0.1, 0), function(x) -sum(x^2), function(x) -2 * x)
print(c(z$message, abs(z$parameters[1]) > 1e100))
z <- nlminb(c(0.1, 0), function(x) -sum(x^2))
print(c(z$message, abs(z$parameters[1]) > 1e100))
# The parameters keep the names of start (minimum of f in the box
# [0, 1.5]^2: the corner (1, 1.5), value 0.25, as SciPy's L-BFGS-B finds).
z <- nlminb(c(a = 10, b = 10), f, g, lower = 0, upper = 1.5)
round(z$parameters, 6)
round(z$objective, 10)
# ms with a parameter that is a vector: a = (a1, a2) recycled over the
# observations; the fit is a1 = a2 = 2, b = 0.3 (least_squares agrees);
# the names were refused after the fit ("supplied 2 names for a vector of
# length 3").
d <- list(x = 1:10, y = 2 * exp(-0.3 * (1:10)))
z <- ms(~ (y - a * exp(-b * x))^2, d, start = list(a = c(1, 2), b = 0.1))
round(z$parameters, 6)
# nlregb's parameters keep the names of start too (the fit of 1:4 by
# a t^b is exact at a = 1, b = 1)
round(nlregb(4, c(a = 2, b = 0.5), r)$parameters, 6)
