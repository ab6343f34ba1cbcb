options(indentation = "   ")
deparse(quote({ a; { b } }))
f <- function(x) { if (x) { 1 } }
f
options(indentation = c(" ", "--"))
deparse(quote({ a; { b; { c } } }))
options(indentation = character(0))
deparse(quote({ a; { b } }))
options(indentation = " ")
deparse(quote({ a; { b } }))
