x1 <- day[["x one"]]; x2 <- day$x2; y <- day[["y value"]]; ok <- day$ok
keep <- !is.na(x2)
dd <- data.frame(ok = ok[keep], x1 = x1[keep], x2 = x2[keep])
g <- gam(ok ~ x1 + x2, family = "binomial", data = dd)
g$coefficients
g$deviance
g$iter
gp <- gam(ok ~ x1 + x2, family = "poisson", data = dd)
gp$coefficients
gb <- gam(ok ~ s(x1) + x2, family = "binomial", data = dd)
gb$coefficients
gb$deviance
