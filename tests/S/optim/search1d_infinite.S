# One-dimensional searches given infinite or missing function values, and
# infinite ends.  An infinite value only says "worse than any" (minimum) or
# gives the sign (root); the answers are the closed forms 1/2 and 1.
z <- optimize(function(x) if(x < 0.2) Inf else (x - 0.5)^2, c(0, 1))
abs(z$minimum - 0.5) < 1e-4
z <- optimize(function(x) if(x < 0.2) -Inf else -(x - 0.5)^2, c(0, 1), maximum = T)
abs(z$maximum - 0.5) < 1e-4
z$objective > -1e-8
z <- uniroot(function(x) if(x < 0.5) -Inf else x - 1, c(0, 2))
abs(z$root - 1) < 1e-4
optimize(function(x) if(x > 0.5) NA else x^2, c(0, 1))
uniroot(function(x) if(x > 0.9 && x < 1.9) NA else x - 1.5, c(0, 2))
optimize(function(x) x^2, c(-1, Inf))
uniroot(function(x) x - 1, c(0, Inf))
