old <- .C("S_mmap_ctl", threshold = 1000000L, apply = 1L)$threshold
invisible(system("mkdir -p d2/.Data"))
attach("d2", pos = 2)
assign("big", as.numeric(1:2000000), where = 2)
assign("small", as.numeric(1:100), where = 2)
detach(2)
attach("d2", pos = 2)
m <- .Call("s_c_mmap", big)
m[[1]]
m[[2]][2:3] == c(16000040, 0)
length(.Call("s_c_mmap", small)[[2]])
sum(big) == 2000001000000
x <- big
x[5] <- 0
sum(x) == 2000001000000 - 5
big[5]
f <- function() { z <- get("big"); z[1] <- 100; z[1] + z[2] }
f()
g <- function() get("big")
w <- g()
w[1:3]
detach(2)
attach("d2", pos = 2)
all(big[c(1, 5, 2000000)] == c(1, 5, 2000000))
remove("big", where = 2)
exists("big")
all(w[c(1, 2000000)] == c(1, 2000000))
x[4:6]
detach(2)
sum(w) == 2000001000000
attach("d2", pos = 2)
d <- .Call("direct_vector", "dv", 200000, c(1, 2, 3), TRUE, 2)
.Call("s_c_mmap", get("dv", where = 2))[[1]]
detach(2)
attach("d2", pos = 2)
all(get("dv", where = 2)[1:8] == c(1, 2, 3, 1, 2, 3, 1, 2))
sum(get("dv", where = 2)) == 399999
detach(2)
invisible(.C("S_mmap_ctl", threshold = old, apply = 1L))
