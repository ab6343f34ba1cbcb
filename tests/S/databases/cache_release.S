invisible(system("mkdir -p d2/.Data"))
attach("d2", pos = 2)
assign("bx", as.numeric(1:100000), where = 2)
assign("bl", list(v = as.numeric(1:50000), w = "text"), where = 2)
sum(bx)
y <- bx
sum(bx[1:10])
bl$w
z <- bl$v
sum(bl$v)
assign("bx", 1:3, where = 2)
bx
sum(y)
sum(z)
l <- list(bl, bx)
l[[1]]$w
sum(l[[1]]$v)
