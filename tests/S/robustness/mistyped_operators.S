# Frame numbers, operators and subscripts typed wrong end in an error and
# the session goes on.  A frame on the chain of calls that reached
# clear.frame is still in use: clearing it (frame 1 from inside two calls,
# or a fraction or complex number that comes to 1) once freed the storage
# of the calls still running, an internal error at their end.
(function(x) (function() clear.frame(1))())(1)
(function(x) (function() clear.frame(1.5))())(1)
(function(x) (function() clear.frame(1+2i))())(1)
(function(x) (function() clear.frame(3))())(1)
(function() clear.frame(1))()
clear.frame(1)
# A frame made by new.frame is cleared as before.
f <- function() { fr <- new.frame(list(a = 1), T); g <- function(k) clear.frame(k); g(fr); 2 }
f()
x <- 1:3
x
cat("still here\n")
