cj <- function(z) { r <- as.double(z) - 1i * as.double(-1i * z); dim(r) <- dim(z); t(r) }
t3 <- matrix(c(1, 2, 0, 3, -1, 1, 2, 0, 4), 3)
s <- schur(t3)
names(s)
v <- s[["vectors"]]
max(abs(v %*% s[["schur"]] %*% t(v) - t3)) < 1e-13
max(abs(crossprod(v) - c(1, 0, 0, 0, 1, 0, 0, 0, 1))) < 1e-14
s[["schur"]][c(2, 3, 6)]
max(abs(sort(s[["values"]]) - c(-2.527288691125335, 2.188920417508664, 4.33836827361667))) < 1e-13
all(s[["values"]] == s[["schur"]][c(1, 5, 9)])
s <- schur(matrix(c(1, 0, 0, 3), 2), threshold = 2)
s[["ndim"]]
s[["values"]]
schur(matrix(c(1, 0, 0, 3), 2), threshold = 0.5)[["ndim"]]
schur(matrix(c(1, 0, 0, 3), 2), threshold = 5)[["ndim"]]
schur(matrix(c(0, 1, -1, 0), 2))[["values"]]
names(schur(t3, vectors = F))
cm <- matrix(c(1, 1i, 2, 3), 2)
s <- schur(cm)
v <- s[["vectors"]]
max(abs(v %*% s[["schur"]] %*% cj(v) - cm)) < 1e-13
s[["schur"]][2]
schur(cm, threshold = 100)[["ndim"]]
schur(t3, threshold = -1)
schur(matrix(1:6, 2))
