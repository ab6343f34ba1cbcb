# An object of a class with slots prints its class and each slot by name,
# with a blank line between slots; at the prompt and through print alike.
setClass("A", representation(a = "numeric", b = "character"))
new("A", a = 1)
x <- new("A", a = 1:3, b = c("u", "v"))
print(x)
# A slot holding an object with slots prints that object the same way.
setClass("B", representation(inner = "A", flag = "logical"))
new("B", inner = x, flag = T)
# A class without slots of its own prints its data; a "string" object its
# strings; a method for the class still takes precedence.
new("integer")
as.string(c("a", "b"))
print.A <- function(x, ...) cat("an A with", length(x@a), "values\n")
x
