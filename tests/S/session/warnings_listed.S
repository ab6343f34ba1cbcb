warnings()
last.warning <- list(a = quote(f(x)), "b c" = NULL, d = quote(function(x) {
1
}))
warnings()
last.warning <- list(only = quote(g(2)))
x <- warnings()
names(x)
