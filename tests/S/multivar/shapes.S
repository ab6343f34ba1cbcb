# The compiled routines refuse empty shapes with an error instead of sizing
# work storage from them.
.C("S_orthomax", as.integer(0), as.integer(2), double(0), 1.0, 1e-5, as.integer(0), as.integer(10))
.C("S_crawFerg", as.integer(3), as.integer(-1), double(3), 1.0, 1.0, c(0., 1., 0., -1.), 1e-5,
  as.integer(0), as.integer(10))
.C("falg", double(1), 1.0, 1.0, 1e-10, 1e-10, as.integer(1), as.integer(1), as.integer(0),
  as.integer(5), integer(1))
.C("ecm", double(1), as.integer(-2), as.integer(1), as.integer(1), as.integer(5), 1e-8,
  double(1), double(1), double(1), double(1), double(1), integer(1), double(1), integer(1))
.C("pcm", double(1), as.integer(1), as.integer(0), as.integer(1), as.integer(5), 1e-8,
  double(1), double(1), double(1), double(1), double(1), integer(1), double(1), integer(1))
# no points: no hull and no layers
.C("dchull_", double(0), double(0), as.integer(0), double(0), integer(0), integer(0),
  integer(0), as.integer(0), 1e-8, nh = integer(1), icoll = integer(1))$icoll
