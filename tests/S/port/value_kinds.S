# The optimisers check start, scale, the model, data, trace and control at
# entry and report against the call typed.
d <- list(x = 1:4, y = exp(-(1:4)))
md <- ~ (y - a * exp(-b * x))^2
f <- function(p) sum(p^2)
ms(md, d, start = list(a = 1, b = list(1)))
ms(md, d, start = list(a = 1, b = numeric(0)))
ms(md, d, start = list(a = 1, b = 1), scale = sum)
ms(sum, d, start = list(a = 1, b = 1))
ms(md, sum, start = list(a = 1, b = 1))
ms(md, d, start = list(a = 1, b = 1), trace = NA)
ms(md, d, start = list(a = 1, b = 1), control = matrix(1, 2, 2))
nlminb(quote(a), f)
nlminb(c(1, 2), f, scale = list(1, list(2)))
r <- function(p) p - c(1, 2)
nlregb(2, list(1, list(2)), r)
nlregb("2", c(1, 1), r)
nlregb(2^40, c(1, 1), r)
