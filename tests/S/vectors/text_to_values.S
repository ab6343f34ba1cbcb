# Texts read as logical values, numbers, complex numbers and integers.  A
# text that does not read is NA and counted in the one warning; the empty
# text is NA without being counted.  Expected values worked out by hand from
# the reading rules (Python's float() agrees on every number that reads).
p <- function(x) cat(sprintf("%.17g", x), "\n")
# logical: T, TRUE, F, FALSE in any case; NA only in capitals
as.logical(c("t", "f", "tRUE", "fALSE", "True", "false", "NA", "na", "yes", "1", ""))
# numbers: the whole text must be the number (blanks around it aside)
p(as.numeric(c(" 12 ", "\t-.5e-3", "0x1p-2", "1e", "1e+", "1.5E", "0x", "1d5", "1 2", "")))
p(as.single(c("0.5", "1e", "2.5e")))
# complex: a real part, an imaginary part ending in i, or both, the second
# signed and right after the first
z <- as.complex(c("1+2i", "3i", " 2 ", "-2-3i", "1e3-1e-3i", " 5i ", "1+i", "1 + 2i", "1x2i", "5xyzi", "2i+1", "i"))
p(Re(z))
p(Im(z))
# integers: a text of digits is read exactly, out of range it is clamped
as.integer(c("9007199254740993", " -9007199254740993 ", "+12", "9223372036854775806",
	"99999999999999999999", "-99999999999999999999", "1.9", "-1.9", "1e10", "0x1A"))
