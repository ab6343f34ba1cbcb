# Substitution from an object of class "named": the names come from its
# names part and the values from its data part, one element for each name.
x <- structure(list(1, quote(z)), names = c("p", "q"))
class(x)
.Internal(substitute(quote(p + q), x), "S_substitute", T, 0)
# A named vector gives each name its element.
v <- c(p = 10, q = 20)
.Internal(substitute(quote(p * q + r), v), "S_substitute", T, 0)
# The components of the structure itself are not names to substitute.
.Internal(substitute(quote(.Data + .Names), v), "S_substitute", T, 0)
# Every name must be given.
.Internal(substitute(quote(p + q), structure(list(1, 2), names = c("p", ""))), "S_substitute", T, 0)
# A list names its elements itself.
.Internal(substitute(quote(p + q), list(p = 1, q = quote(z))), "S_substitute", T, 0)
