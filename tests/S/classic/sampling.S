# Permutations and samples through .C: the shapes the rules promise.
set.seed(3)
m <- matrix(.C("S_samp_perm_probs", 7:7, 3:3, F, double(3), F, F, 4:4, r = integer(28))$r, 7)
for(j in 1:4) print(sort(c(sum(m[, j] == 1), sum(m[, j] == 2), sum(m[, j] == 3))))
s <- matrix(.C("S_samp_perm_probs", 2:2, 2:2, T, c(0.5, 0.5), F, F, 3:3, r = integer(6))$r, 2)
for(j in 1:3) print(sort(s[, j]))
p <- .C("S_samp_permute", 4:4, 2:2, x = as.integer(c(1, 2, 3, 4, 5, 6, 7, 8)))$x
sort(p[1:4])
sort(p[5:8])
low <- .C("S_samp_perm_probs", 6:6, 3:3, T, c(0.1, 0.1, 0.1), F, F, 5:5, r = integer(30))$r
all(low >= 1 & low <= 3)
