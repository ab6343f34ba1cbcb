# The session's options "error" and "warning.expression", set with options():
# the first is run after an error's message is shown, the second in place of
# a warning's report.  Each is an expression (parse(text = ) makes one).
options(error = parse(text = "cat(\"error action ran\\n\")"))
stop("first")
f <- function(x) stop("inside f")
f(1)
x <- )
options(error = function() 1)
stop("third")
options(error = parse(text = "stop(\"in the action\")"))
stop("fourth")
1 + 1
options(error = NULL)
stop("fifth")
options(warning.expression = parse(text = "cat(\"warning action ran\\n\")"))
warning("w1")
g <- function() { warning("w2"); "g done" }
g()
options(warning.expression = NULL)
g()
options(error = parse(text = "q(3)"))
x <- 1
stop("last")
cat("not reached\n")
