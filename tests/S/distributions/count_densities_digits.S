# Densities of counts and the F quantile keep their last digits (reference
# values from mpmath at 50 digits: closed forms for the densities; the F
# quantile as the root of the upper incomplete beta tail of the double p,
# whose complement 1 - p is 1.0000000827403709991e-10 for p = 1 - 1e-10).
rel <- function(x, y) max(abs(x / y - 1))
# log-gamma terms of some 10^3 cancel to a result of order 1
rel(dnbinom(300, 3, 0.2), 3.0734738860348192183e-27) < 1e-14
rel(dpois(500, 520), 0.012081829220276646689) < 1e-14
rel(dbinom(400, 999, 0.4), 0.025744818801482517172) < 1e-14
rel(pbinom(5e8, 1e9, 0.5), 0.50001261566260694688) < 1e-14
# the upper half of the F quantile where y lies within 5e-9 of 0
rel(qf(1 - 1e-10, 3, 1e10), 16.514051959670194798) < 1e-13
rel(qf(0.95, 3, 1e10), 2.6049093019713133963) < 1e-13
rel(qf(0.5, 3, 1e10), 0.78865796151231039767) < 1e-13
