# The clustering functions given arguments of the wrong kind: the error
# names the call typed, not .cluster.input or a match of the helper.
x <- matrix(c(1, 2, 3, 10, 11, 12, 1, 3, 2, 9, 12, 11), 6)
agnes(x, diss = list())
agnes(x, method = parse(text = "a"))
agnes(x, metric = factor("euclidean"))
agnes(data.frame(a = 1:3))
pam(x, quote(k))
fanny(x, k = list(2))
diana(quote(x))
pam(x, 2, metric = NA)
