# gam given a formula that is none, or weights that are no numbers, says so
# against the call typed.
gam(factor(c("lo", "hi")))
gam(quote(y ~ x))
gam(sin(1:10) ~ I(1:10), weights = sum)
gam(sin(1:10) ~ I(1:10), weights = list(1:10))
gam(sin(1:10) ~ I(1:10), data = 0)
gam(sin(1:10) ~ I(1:10), data = -1)
gam(sin(1:10) ~ I(1:10), data = "10")
gam(sin(1:10) ~ I(1:10), data = rev(1:10000))
