# A script saved with CR LF line ends: the instructions typed at the
# debuggers' prompts are read as the other lines are.
f <- function(x) {
	y <- x + 1
	y * 2
}
inspect(f(1))
step
eval y
resume
invisible(.C("s_set_debug_from_command_line"))
invisible(.C("s_set_debug_mode"))
invisible(.C("s_debug_pause"))
f(2)
i
n
e y + 100
c
invisible(.C("s_reset_debug_mode"))
cat("after\n")
