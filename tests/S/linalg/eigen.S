a <- matrix(c(4, 1, 2, 1, 3, 0, 2, 0, 5), 3)
e <- eigen(a)
names(e)
max(abs(e[["values"]] - c(6.669079088282288, 3.476023602918134, 1.854897308799577))) < 1e-13
v <- e[["vectors"]]
max(abs(abs(v) - c(0.631178968776483, 0.172026536792908, 0.756320024865991, 0.374361954783072, 0.786435698751378, 0.491296263511568, 0.679313061986337, 0.593233311917385, 0.431981482758553))) < 1e-13
max(abs(a %*% v - v * rep(e[["values"]], rep(3, 3)))) < 1e-12
max(abs(crossprod(v) - c(1, 0, 0, 0, 1, 0, 0, 0, 1))) < 1e-14
all(a == c(4, 1, 2, 1, 3, 0, 2, 0, 5))
eigen(a, only.values = T)[["values"]] - e[["values"]]
names(eigen(a, only.values = T))
e <- eigen(matrix(c(1, 0, 0, 0, 3, 0, 0, 0, 2), 3))
e[["values"]]
abs(e[["vectors"]])
max(abs(eigen(a, symmetric = F)[["values"]] - eigen(a)[["values"]])) < 1e-13
g <- matrix(c(1, 2, 0, -2, 1, 0, 0, 0, 3), 3)
e <- eigen(g)
e[["values"]]
v <- e[["vectors"]]
max(abs(g %*% v - v * rep(e[["values"]], rep(3, 3)))) < 1e-13
sum(abs(v[1:3])^2) + sum(abs(v[4:6])^2) + sum(abs(v[7:9])^2)
h <- matrix(c(2, 1i, 0, -1i, 3, 1 - 1i, 0, 1 + 1i, 1), 3)
e <- eigen(h)
max(abs(e[["values"]] - c(4.114907541476756, 1.745898311634947, 0.139194146888296))) < 1e-13
v <- e[["vectors"]]
max(abs(h %*% v - v * rep(e[["values"]], rep(3, 3)))) < 1e-12
max(abs(eigen(a + 0i)[["values"]] - eigen(a)[["values"]])) < 1e-13
cm <- matrix(c(1, 1 + 1i, 2i, 3), 2)
e <- eigen(cm)
max(abs(e[["values"]] - c(2.786151377757422 + 1.272019649514069i, 1.213848622242577 - 1.272019649514069i))) < 1e-13
v <- e[["vectors"]]
max(abs(cm %*% v - v * rep(e[["values"]], rep(2, 2)))) < 1e-13
eigen(5)
eigen(matrix(1:6, 2))
eigen(c(1, NA, 3, 4))
eigen("a")
eigen(matrix(c(1e300, 2e300, -2e300, 1e300), 2))[["values"]]
eigen(matrix(c(1e307, 2e307, -2e307, 1e307), 2) * 1i, only.values = T)[["values"]]
eigen(matrix(c(1e-300, 1e-300, 1e-300, 1e-300), 2))[["values"]]
eigen(matrix(c(1e308, 1e308, 1e308, 1e308), 2))[["values"]]
