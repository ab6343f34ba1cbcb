# Huber and bisquare tuning constants by efficiency, through the old-S pattern.
# Without arguments: the 34 by 5 table as a bare matrix.
tab <- chb()
dim(tab)
tab[c(1, 20, 34), ]
# A target on a table row gives that row exactly.
unlist(chb(eff = 0.96))
unlist(chb(0.6999))
unlist(chb(eff = 1.0002))[c("ch", "cb")]
# eff = 0.905 starts at the midpoints of rows 25 and 26 and stops there.
r <- chb(eff = 0.905)
c(r$ch, r$cb)
# Reference values from SciPy quad (black box): bh, eh, bb, eb at 1.012 and 3.9415.
ref <- c(0.5236497320, 0.9051467477, 0.5046712188, 0.9051834615)
all(abs(c(r$bh, r$eh, r$bb, r$eb) - ref) < 2e-6)
# Given constants: their efficiencies.  Series branches (ch <= 1.5, cb <= 7) to
# single precision; the 1000-point sums (ch > 1.5, cb > 7) within the error of a
# right-endpoint sum: for ch = 2 (h = 0.002) it lies above the integral by
# h/2 * sqrt(2/pi) * k^2 exp(-k^2/2) = 4.319e-4, the bisquare sum (zero ends) by O(h^2).
r <- chb(ch = 1.345, cb = 4.685)
all(abs(c(r$bh, r$eh, r$bb, r$eb) - c(0.7101645483, 0.9500002597, 0.6044483627, 0.9499973501)) < 2e-6)
r <- chb(ch = 2, cb = 8)
abs(r$bh - 0.9205369256 - 4.319e-4) < 5e-6
abs(r$eh - 0.9897155897) < 6e-4
all(abs(c(r$bb, r$eb) - c(0.8329268098, 0.9940129638)) < 1e-5)
# ch not positive: the table.
dim(chb(ch = 0, cb = 4))
# ch given, cb not: the Huber values, NA for the bisquare ones.
r <- chb(ch = 1.345)
c(abs(r$bh - 0.7101645483) < 2e-6, abs(r$eh - 0.9500002597) < 2e-6, is.na(r$bb), is.na(r$eb))
# Targets outside 0.7 .. 1.
chb(eff = 0.69)
chb(eff = 1.01)
# Argument lookup: abbreviation, position, surplus, unknown name.
chb(e = 0.96)$ch
chb(0, 1.345, 4.685)$ch
chb(1, 2, 3, 4)
chb(cb = 4, fff = 1)
chb(eff = NA)
# An engine error inside the routine: the bridge's second call reports the saved name.
chb(eff = "a")
