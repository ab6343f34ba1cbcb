# Robust fits called through .C and .Fortran with vectors shorter than their
# sizes say, and sizes that are huge, negative or NA: each is refused before
# anything is read or written.
.C("S_fastmcd", double(3), 11:11, 2:2, 6:6, 1:1, double(4), double(2), integer(6), double(1), integer(11), code = 0:0, double(10), count = integer(1), double(4), 11:11)
.C("S_fastmcd", double(22), 11:11, 2:2, 6:6, 1:1, double(4), double(2), integer(1), double(1), integer(11), code = 0:0, double(10), count = integer(1), double(4), 11:11)
.C("S_fastmcd", double(22), as.integer(NA), 2:2, 6:6, 1:1, double(4), double(2), integer(6), double(1), integer(11), code = 0:0, double(10), count = integer(1), double(4), 11:11, NAOK = T)
.Fortran("ltsreg", double(20), double(10), 100000:100000, 2:2, 5:5, as.double(0.5), 1:1, 1:1, its = integer(50), 10:10, obj = double(5), nsub = integer(5), 0:0, 0:0, integer(10), double(10), as.double(1:5 / 5), double(20), double(10), integer(2), double(2), double(10), double(2), double(4), 0:0, integer(20), 6:6)
.Fortran("ltsreg", double(20), double(10), 10:10, 2:2, 5:5, as.double(0.5), 1:1, 1:1, its = integer(50), 10:10, obj = double(5), nsub = integer(5), 0:0, 0:0, integer(10), double(10), as.double(1:5 / 5), double(20), double(10), integer(2), double(2), double(10), double(2), double(4), 0:0, integer(20), 6:6)
.Fortran("mvegen", double(20), 10:10, 2:2, 5:5, as.double(c(0.15, 0.2, 0.2, 0.15)), 1:1, 1:1, pop = integer(1), 4:4, obj = double(5), size = integer(5), 0:0, integer(4), as.double(1:5 / 5), 6:6, double(4), double(2), double(4), as.double(1e-10), double(2), double(10), double(8), integer(8), neval = integer(1), nsing = integer(1))
.Fortran("mvegen", double(20), 10:10, 2:2, 5:5, as.double(0.5), 1:1, 1:1, pop = integer(1), 4:4, obj = double(5), size = integer(5), 0:0, integer(4), as.double(1:5 / 5), 6:6, double(4), double(2), double(4), as.double(1e-10), double(2), double(10), double(8), integer(8), neval = integer(1), nsing = integer(1))
.Fortran("s_kffamm", double(3), 10:10, 2:2, as.double(1), f = double(1), 2:2, 4.685)
.Fortran("s_rmtrmm", a = double(10), 10:10, 2:2, 10:10, 1:1, 1e-7, k = integer(1), sf = double(2), sg = double(2), sh = double(2), ip = integer(2))
.Fortran("s_kiasmm", a = double(20), 10:10, 10:10, 10:10, 55:55, as.double(1), as.double(0), cov = double(55))
.Fortran("s_kfasmm", double(20), cov = double(3), 2:2, 2:2, 10:10, 3:3, as.double(0), double(2), double(2), as.integer(c(1, 100000)))
.Fortran("s_rwagmm", double(20), double(10), theta = double(2), as.double(rep(1, 10)), double(3), as.double(1), as.double(1), 1000:1000, 2:2, 1000:1000, 0:0, 3:3, 1e-7, as.double(1), 1e-7, 1:1, 0:0, 1:1, 50:50, 50:50, nit = integer(1), sigma = double(1), rs = double(10), double(2), double(10), double(2), double(2), double(2), integer(2), double(10), double(20), 2:2, 4.685, 0.5, 0.6745)
.Fortran("s_genemm", as.double(c(rep(1, 10), 1:10)), as.double(c(1, 3, 2, 5, 4, 6, 8, 7, 9, 10)), 10:10, 2:2, 100000:100000, c(0.1, 0.2, 0.2, 0.1), 1:1, 1:1, matrix(0:0, 6, 5), 6:6, double(5), integer(12), integer(5), 0:0, cumsum((5:1) / 15), 1:1, 1e-7, 1e-7, 100:100, smin = double(1), theta = double(2), double(10), double(10), integer(2), double(2), double(2), double(6), double(6), double(2), double(12), integer(6), 2:2, 1.548, 0.5, 0.6745, NAOK = T)
.Fortran("sublms", 1:1, 2:2, 10:10, 1:1, 3:3, 1e-9, double(20), double(3), double(3), as.double(rep(1, 3)), 0:0, "A", 6:6, 50:50, coef = double(3), best = integer(2), double(10), double(10), rsq = double(1), iflag = integer(1), nsing = integer(1), ntry = integer(1), double(4), double(2), double(2), integer(2), double(10), double(10), integer(2), double(2), double(4), sraw = double(1), scale = double(1), 1.4826)
# all subsets: 10 observations have only 45 pairs
.Fortran("sublms", 1:1, 2:2, 10:10, 1:1, 3:3, 1e-9, as.double(rbind(1, 1:10)), as.double(c(1, 3, 2, 5, 4, 6, 8, 7, 9, 10)), double(3), as.double(rep(1, 3)), 0:0, "A", 6:6, 100000:100000, coef = double(3), best = integer(2), double(10), double(10), rsq = double(1), iflag = integer(1), nsing = integer(1), ntry = integer(1), double(4), double(2), double(2), integer(2), double(10), double(10), integer(2), double(2), double(4), sraw = double(1), scale = double(1), 1.4826)
# right sizes: the triangle R = (2, 1; 0, 1) has R'R = (4, 2; 2, 2), whose
# inverse (0.5, -0.5; -0.5, 1) packed by columns is 0.5 -0.5 1
.Fortran("s_kiasmm", a = as.double(c(2, 0, 1, 1)), 2:2, 2:2, 2:2, 3:3, as.double(1), as.double(0), cov = double(3))$cov
# the weight functions, the direct covariance and the triangular solves
# with a count far beyond their vectors
.C("s_rhoamm_", 100000:100000, as.double(1:3), f = double(3), 2:2, as.double(1.5))
.C("s_psiamm_", 100000:100000, double(100000), f = double(1), 2:2, as.double(1.5))
.C("s_pspamm_", 100000:100000, as.double(1:3), f = double(100000), 2:2, as.double(1.5))
.C("s_chiamm_", 100000:100000, as.double(1:3), f = double(3), 2:2, as.double(1.5))
.C("s_ktasmm_", double(4), 100000:100000, 2:2, 100000:100000, 3:3, as.double(1e-10), as.double(2), double(3), cov = double(3))
.C("s_riclmm_", double(4), double(2), 100000:100000, 1:1, 100000:100000, x = double(2), double(1), 1:1)
.C("s_solvmm_", a = double(4), b = double(2), 0:0, 100000:100000, 2:2, 0:0)
# right sizes: Huber's psi with c = 1.5 clips -5 and 5 to -1.5 and 1.5 and keeps 0.5
.C("s_psiamm_", 3:3, as.double(c(-5, 0.5, 5)), f = double(3), 3:3, as.double(1.5))$f
# subsample search of the S-estimate: a leading dimension far beyond x, and
# more subsets asked for than there are (12 observations have 66 pairs)
.Fortran("s_hsesmm", as.double(cbind(1, 1:12)), as.double(c(1, 3, 2, 5, 4, 6, 8, 7, 9, 10, 12, 11)), 12:12, 2:2, 2:2, 100000:100000, 0:0, 0:0, 3:3, 1:1, 66:66, as.double(0), as.double(1e-12), as.double(1e-7), 200:200, iseed = 5:5, ierr = integer(1), smin = double(1), theta = double(2), rs = double(12), it = integer(2), double(26), integer(4), 2:2, as.double(1.547645), as.double(0.5), as.double(0.6745))
.Fortran("s_hsesmm", as.double(cbind(1, 1:12)), as.double(c(1, 3, 2, 5, 4, 6, 8, 7, 9, 10, 12, 11)), 12:12, 2:2, 2:2, 12:12, 0:0, 0:0, 3:3, 1:1, 100000:100000, as.double(0), as.double(1e-12), as.double(1e-7), 200:200, iseed = 5:5, ierr = integer(1), smin = double(1), theta = double(2), rs = double(12), it = integer(2), double(26), integer(4), 2:2, as.double(1.547645), as.double(0.5), as.double(0.6745))
