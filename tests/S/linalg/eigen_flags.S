# eigen's only.values must be TRUE or FALSE: a factor or a string once went
# through "!" as missing values and came back as the compiled routine's
# "Missing values in argument 5", two values used the first.
m <- matrix(c(2, 1, 0, 1, 3, 1, 0, 1, 4), 3)
eigen(m, only.values = factor(c("lo", "hi", "lo")))
eigen(m, only.values = NA)
eigen(m, only.values = c(T, F))
eigen(m, only.values = "T")
eigen(m, only.values = numeric(0))
# the eigenvalues 3 + sqrt(3), 3 and 3 - sqrt(3), with and without vectors
v <- eigen(m, only.values = T)$values
max(abs(v - c(3 + sqrt(3), 3, 3 - sqrt(3)))) < 1e-12
max(abs(eigen(m)$values - v)) < 1e-12
