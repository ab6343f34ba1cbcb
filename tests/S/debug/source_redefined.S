# The source debugger's address breakpoint of a function that is redefined
# at the prompt after it stopped there: the next call stops at the same
# place of the new body (the new definition may take the old one's place
# in storage), and again at the call after that.
h <- function(a) {
	u <- a * 2
	u + 1
}
invisible(.C("s_set_debug_from_command_line"))
invisible(.C("s_add_breakpoint", "h", "", c(2L, 2L), 2L))
invisible(.C("s_set_debug_mode"))
h(1)
c
h <- function(a) {
	v <- a - 1
	v * 3
}
h(5)
c
h(6)
c
invisible(.C("s_reset_debug_mode"))
h(7)
