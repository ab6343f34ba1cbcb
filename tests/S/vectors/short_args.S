# The weighted quantiles and the Fourier transform called through .C with
# vectors shorter than their sizes say: each is refused before anything is
# read or written.
.C("S_quantile", 100000L, as.double(1:4), rep(0.25, 4), 1.0, 1L, 0.5, 2L, q = double(1), specialsok = T)
.C("S_quantile", 4L, as.double(1:4), rep(0.25, 4), 1.0, 100000L, 0.5, 2L, q = double(1), specialsok = T)
.C("fft", as.complex(1:4), 100000L, 4L, 4L, 1L)
.C("fft", as.complex(1:4), 4L, 4L, 4L, 100000L)
# right sizes: the median of 1, 2, 3, 4 with a = 1 lies halfway between 2
# and 3; the transform of a constant 1 is 4 at frequency 0
.C("S_quantile", 4L, as.double(1:4), rep(0.25, 4), 1.0, 1L, 0.5, 2L, q = double(1), specialsok = T)$q
.C("fft", z = as.complex(rep(1, 4)), 4L, 4L, 4L, 1L)$z
