# An integrand whose rule sums overflow: the subdivision limit still holds.
integrate(function(t) rep(1e308, length(t)), 0, 1)
z <- integrate(function(t) rep(1e308, length(t)), 0, 1, stop.on.error = F, subdivisions = 50)
z$subdivisions
z$message
