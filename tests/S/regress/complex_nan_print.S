# A complex not-a-number that is not missing prints as NaN; missing is NA.
z <- 0/0 + 0i
z
c(z, 1+2i, NA)
1 + (0/0) * 1i
as.complex(NA)
