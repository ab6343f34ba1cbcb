old <- .C("S_mmap_ctl", threshold = 1000000L, apply = 1L)$threshold
invisible(system("mkdir -p d2/.Data"))
attach("d2", pos = 2)
assign("big", as.numeric(1:2000000), where = 2)
assign("big2", as.numeric(1:2000000), where = 2)
assign("neg", -as.numeric(1:2000000), where = 2)
assign("big3", as.numeric(1:200000), where = 2)
assign("big4", as.numeric(1:200000), where = 2)
assign("big5", as.numeric(1:200000), where = 2)
detach(2)
attach("d2", pos = 2)
keep <- 7
x <- big
sum(x) == 2000001000000
sum(big2) == 2000001000000
invisible(system("truncate -s 4096 d2/.Data/big"))
sum(x)
1 + 1
sum(x) == 2000001000000
keep
f <- function() { y <- get("big"); sum(y) + 1 }
f()
big[1:3]
c(length(big3), length(big4), length(big5))
invisible(system("truncate -s 4096 d2/.Data/big3"))
length(c(big3, 1))
invisible(system("truncate -s 4096 d2/.Data/big4"))
big4
invisible(system("truncate -s 4096 d2/.Data/big5"))
g <- function() { y <- big5; sum(y) + 1 }
g()
g()
big4[1]
3
invisible(system("cd d2/.Data && cp neg t && mv t big2"))
sum(big2) == 2000001000000
big2[c(1, 2000000)] == c(1, 2000000)
detach(2)
attach("d2", pos = 2)
big2[c(1, 2000000)] == c(-1, -2000000)
sum(x) == 2000001000000
detach(2)
invisible(.C("S_mmap_ctl", threshold = old, apply = 1L))
