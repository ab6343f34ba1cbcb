# The signed-rank distribution's counts are exact for n up to 50: the
# count of subsets of 1..n summing to the middle of the range and to n
# (reference counts by enumerating all subsets for n < 19 and by the
# product of (1 + x^i) in exact integers beyond), symmetric, summing to 2^n.
cent <- c(1, 1, 2, 2, 3, 5, 8, 14, 23, 40, 70, 124, 221, 397, 722, 1314, 2410, 4441, 8220,
	15272, 28460, 53222, 99820, 187692, 353743, 668273, 1265204, 2399784, 4559828, 8679280,
	16547220, 31592878, 60400688, 115633260, 221653776, 425363952, 817175698, 1571588177,
	3025553180, 5830034720, 11243980807, 21704569869, 41931984034, 81072032060, 156860869714,
	303721673256, 588491482334, 1140994231458, 2213579250396, 4297093868891)
atn <- c(1, 1, 2, 2, 3, 4, 5, 6, 8, 10, 12, 15, 18, 22, 27, 32, 38, 46, 54, 64, 76, 89, 104,
	122, 142, 165, 192, 222, 256, 296, 340, 390, 448, 512, 585, 668, 760, 864, 982, 1113, 1260,
	1426, 1610, 1816, 2048, 2304, 2590, 2910, 3264, 3658)
ok <- logical(50)
for(n in 1:50) {
	top <- n * (n + 1) / 2
	w <- .C("psignrank", as.integer(n), double(top + 1))[[2]]
	cw <- w * 2^n
	f <- c(cw[1], cw[-1] - cw[-length(cw)])
	ok[n] <- f[top %/% 2 + 1] == cent[n] && f[n + 1] == atn[n] && all(f == rev(f)) &&
		sum(f) == 2^n && all(f >= 1)
}
all(ok)
psignrank(c(0, 3, 6), 3)
# Beyond about 1020 observations the counts and 2^n overflow a double: the
# probabilities are still found (reference: the exact counts up to q in
# integers, divided by 2^n at 40 digits; symmetry; the normal law's sd
# sqrt(n (n + 1) (2n + 1) / 24) for the rough check)
rel <- function(x, y) max(abs(x / y - 1))
rel(c(psignrank(2000, 1100), psignrank(3000, 1101)),
	c(3.9473034585289752155e-298, 1.4708998730881998455e-290)) < 1e-12
abs(psignrank(303325, 1101) - 0.5) < 1e-12
p <- psignrank(c(1000499, 1000500, 1000500 - 25830), 2000)
abs(p[1] + p[2] - 1) < 1e-12
abs(p[3] - 0.1587) < 1e-3
