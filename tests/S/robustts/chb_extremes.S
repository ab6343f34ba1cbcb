# Huber and bisquare constants far outside the table, against the defining
# integrals by mpmath (make_chb_extremes.py).  Beyond about 1e4 the
# 1000-step sums leapt over the whole normal bell (bh 0, eh Inf, eb NaN);
# below about 1e-19 the consistency constants underflow single precision
# and the efficiencies were 0/0.  Values below single range are 0.
ok <- function(k, want)
{
	z <- chb(ch = k, cb = k)
	got <- c(z$bh, z$eh, z$bb, z$eb)
	tiny <- want < 1.2e-38
	all(abs(got - want)[!tiny] <= 2e-5 * want[!tiny]) && all(got[tiny] == 0)
}
ok(1e-30, c(1.0e-60, 0.636619772368, 2.94745956314e-92, 1.25381543165e-91))
ok(1e-10, c(9.99999999947e-21, 0.636619772401, 2.94745234582e-32, 1.25381859555e-31))
ok(0.001, c(9.99468077013e-7, 0.636958372962, 2.94745200573e-11, 1.25381832228e-10))
ok(1e4, c(1, 1, 0.99999988, 1))
ok(1e5, c(1, 1, 0.9999999988, 1))
ok(1e30, c(1, 1, 1, 1))
