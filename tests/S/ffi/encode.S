# The Fortran encoders over the common line buffer, called from S, each
# field followed by a bar so that trailing blanks show; then the format
# chooser, quoting, and the axis-number encoder of double values.
om <- 2139095143
bar <- function() { z <- .Fortran("encs00", "|", 1:1, 0:0); z <- .Fortran("prtfil", 1:1); invisible() }
encr <- function(x, w, d, code) { z <- .Fortran("encr00", as.single(x), as.integer(w), as.integer(d), as.integer(code)); bar() }
encf <- function(x, w, d) { z <- .Fortran("encf00", as.single(x), as.integer(w), as.integer(d)); bar() }
enci <- function(x, w) { z <- .Fortran("enci00", as.integer(x), as.integer(w)); bar() }
encr(5, 0, 0, om)
encr(0, 0, 0, om)
encr(3.14159, 0, 0, om)
encr(-0.25, 0, 0, om)
encr(1200, 0, 0, om)
encr(12345678, 0, 0, om)
encr(0.00001, 0, 0, om)
encr(1e10, 0, 0, om)
encr(1.5e-12, 0, 0, om)
encr(-2.5, om, 0, om)
encr(123.456, 8, 2, -1)
encr(123456.789, 12, 3, -1)
encr(0, 8, 3, -1)
encr(5e9, 12, 0, -1)
encr(123.456, 10, 3, 1)
encf(0.5, 2, 1)
encf(0.5, 3, 1)
enci(-12, 5)
enci(123456, 2)
z <- .Fortran("encs00", "ab\"c", 6:6, 1:1)
bar()
fmt <- function(x, n = length(x)) { r <- .Fortran("rdtfmt", as.single(x), as.integer(n), w = 0:0, d = 0:0, code = 0:0); c(r$w, r$d, r$code) }
fmt(c(1, 2.5, 100))
fmt(c(0.001, 1000))
fmt(0, 0)
axis <- function(x, w, d, code, reformat, style, orig = F) {
	r <- .C(if(orig) "S_test_orig_encode_axis_num" else "S_test_encode_axis_num", length(x), as.double(x),
		as.integer(w), as.integer(d), as.integer(code), as.integer(reformat), as.integer(style),
		r = character(length(x)))$r
	for (s in r) cat(s, "\n", sep = "")
	invisible()
}
axis(c(0, 1e5, -1e5, 2500), 0, 0, 1, 1, 2)
axis(c(2500, 1e5), 0, 1, 1, 1, 2)
axis(1e5, 0, 2, 1, 1, 2)
axis(2500, 0, 1, 1, 1, 1)
axis(2500, 0, 1, 1, 1, 0)
axis(c(3.14159, 1e10, 1.5e-12, -0.25), 0, 0, om, 0, 1)
axis(c(3.14159, 1e10, 1.5e-12, -0.25), 0, 0, om, 0, 1, orig = T)
axis(123.456, 8, 2, -1, 0, 1, orig = T)
axis(5e9, 12, 0, -1, 0, 1, orig = T)
