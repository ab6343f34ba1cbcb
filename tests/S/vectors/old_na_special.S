# Old missing-value codes in data that also hold NaN and infinite values:
# the code becomes NA, infinite values stay, and single NaN becomes NA.
x <- old.na(c(1.5, NaN, -999, Inf), -999)
is.na(x)
x[c(1, 4)]
old.na(as.single(c(1.5, NaN, -999, -Inf)), -999)
