# An error in the text of an eval command is reported and the debugger
# stays stopped where it was, in the inspect debugger and on the source
# debugger's command line; the evaluation then goes on to its value.  In
# error processing an error in eval ends the session.  Once the eval is
# over, an error of the inspected code itself ends the evaluation as usual.
f <- function(n) {
	s <- n * 2
	s + 1
}
inspect(f(3))
eval n
eval stop("no such thing")
eval s - nosuch
step
eval s <- 10; s
resume
g <- function(x) {
	y <- x + 1
	stop("real trouble")
}
inspect(g(1))
eval stop("first")
step
step
1 + 1
.dbg.command("eval", 0L, "stop(\"in error processing\")", 1, 1, "f", 1, 5)
.dbg.command("eval", 0L, "stop(\"at an expression\")", 1, 1, "f", 1, 0)
invisible(.C("s_set_debug_from_command_line"))
invisible(.C("s_set_debug_mode"))
invisible(.C("s_debug_pause"))
f(4)
i
e stop("oops")
e n * 100
n
c
invisible(.C("s_reset_debug_mode"))
f(5)
