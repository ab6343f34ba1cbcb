# factor and ordered of arguments of the wrong kind name the call typed;
# factor of a factor without levels keeps the factor's levels.
f <- factor(c("b", "a", "b"))
factor(f)
levels(factor(f))
ordered(f)
factor(f, labels = c("x", "y"))
factor(quote(x))
factor(c("a", "b"), levels = list("a"))
factor(c("a", "b"), labels = "x")
factor(c("a", "b"), labels = quote(l))
ordered(data.frame(a = 1))
print(f, quote = NA)
