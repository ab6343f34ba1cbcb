# cor's trim missing, infinite, a string, none or two numbers: refused
# naming trim (a string passed "a" > 0 and reached the compiled routine as
# NA, "Error: corssd: trimming parameter invalid"; two numbers used the first
# with two warnings; NA stopped in the function's own if).
x <- c(4.2, 1.5, 3.3, 8.1, 2.7, 6.4, 5.0, 9.9, 7.3, 0.6)
y <- c(2.1, 0.4, 1.9, 5.2, 1.3, 3.9, 3.1, 6.5, 4.4, 0.2)
cor(x, y, trim = NA)
cor(x, y, trim = "a")
cor(x, y, trim = c(0.1, 0.2))
cor(x, y, trim = Inf)
cor(x, y, trim = NULL)
# no trimming: the product-moment correlation
cor(x, y, trim = 0)
