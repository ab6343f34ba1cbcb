# The source debugger on the command line: a pause request, step in, step
# over and step out, where, objects, eval, help, an unsupported up, marking
# and unmarking the current expression, continue; breakpoints set by source
# line while a text is parsed; a pause at an error; quit; end of input.
f <- function(n) {
	a <- n + 1
	b <- g(a)
	b * 2
}
g <- function(x) {
	y <- x * 10
	y + 1
}
invisible(.C("s_set_debug_from_command_line"))
invisible(.C("s_set_debug_mode"))
invisible(.C("s_debug_pause"))
f(1)
i
n
i
i
w
v
e x + 1
o
u
h

m
z
c
f(1)
x
c
f(1)
invisible(.C("s_reset_debug_mode"))
src <- "h <- function(a) {\n  u <- a * 2\n  v <- sqrt(u)\n  u + v\n}\nr <- h(8)\nr"
invisible(.C("s_set_breakpoint_from_text", src, c(3L, 6L), 2L))
invisible(.C("s_set_debug_mode"))
h(2)
e u
c
invisible(.C("s_add_remove_error_warning_breakpoint", 1L, 1L))
k <- function(x) log(x) + stop("bad value")
k(1)
c
h(8)
q
x <- 7
x
h(1)
