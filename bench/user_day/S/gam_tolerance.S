x1 <- day[["x one"]]; x2 <- day$x2; ok <- day$ok
keep <- !is.na(x2)
dd <- data.frame(ok = ok[keep], x1 = x1[keep], x2 = x2[keep])
for(e in c(1e-4, 1e-6, 1e-9)) {
gp <- gam(ok ~ x1 + x2, family = "poisson", data = dd, epsilon = e)
print(gp$coefficients); print(gp$iter); cat(gp$deviance, "\n")
}
