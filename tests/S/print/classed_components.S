# A list component with a class that has a print method prints through
# that method, as the component prints alone; one without a method of its
# own prints as before, under its headings.
list(a = factor(c("x", "y")), b = 1:3)
list(factor(c("u", "v", "u")), "w")
# nested: the heading keeps its path
list(n = list(f = factor(c("lo", NA)), g = 2))
print.foo <- function(x, ...) {
	cat("a foo of", length(x), "\n")
	invisible(x)
}
l <- list(p = structure(1:4, class = "foo"), q = "s")
l
print(l, quote = F)
# a class without a print method of its own: the default layout
list(z = structure(list(1, 2), class = "zz"))
# a method that fails stops the print where it is
print.bar <- function(x, ...) stop("bar refuses")
list(r = 1, s = structure(3, class = "bar"), t = 3)
# the components themselves are unchanged
l$p
unclass(l$p)
