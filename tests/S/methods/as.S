# as() converts to a basic class by the class's mode; setAs adds a coerce
# method, called with the object and found by the signature (from, to).
as(1:3, "numeric")
as(c(1.5, -2), "character")
as("12", "integer")
as(c(0, 2), "logical")
x <- 1:2
as(x, "complex")
x
as(T, "nosuchclass")
setAs("character", "list", function(from) list(n = nchar(from), text = from))
as("abc", "list")
setAs("logical", "character", function(x) c("no", "yes")[x + 1])
as(c(T, F), "character")
as(1.5, "character")
# A coerce method that hands its object back unchanged is suspect.
setAs("numeric", "integer", function(from) from)
as(2.5, "integer")
