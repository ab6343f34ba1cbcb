# The application kind, by reference: the display and the input are the
# console while S_DISPLAY_MODE and S_INPUT_MODE name no other kind.
kind <- function() c(display = .C("S_is_console_app", 0L, r = 0L)$r,
	input = .C("S_is_console_app", 1L, r = 0L)$r,
	any.ui = .C("S_is_ui_app", "any", r = 0L)$r,
	gui = .C("S_is_ui_app", "TOVAN+GUI", r = 0L)$r,
	display.unset = .C("S_is_nullmode_app", 0L, r = 0L)$r)
kind()
# The environment is read once: a change counts after S_get_mode_envars.
probe <- function(display, input) {
	setenv(c(paste("S_DISPLAY_MODE=", display, sep = ""), paste("S_INPUT_MODE=", input, sep = "")))
	before <- kind()
	.C("S_get_mode_envars")
	after <- kind()
	mode <- .C("S_which_ui_app", r = "")$r
	setenv(c("S_DISPLAY_MODE=console", "S_INPUT_MODE=console"))
	.C("S_get_mode_envars")
	list(before = before, after = after, mode = mode)
}
probe("tovan+gui", "tovan+gui")
probe("motif", "console")
kind()
.C("S_which_ui_app", r = "")$r
# The application's name in capitals or not.
.C("S_get_appname", 1L, r = "")$r
.C("S_get_appname", 0L, r = "")$r
# A text goes to the echo stream only while echo is on.
.C("S_echo_string", "not echoed\n")
options(echo = T)
invisible(.C("S_echo_string", "echoed\n"))
options(echo = F)
# The compaction time ratio is exchanged with the caller's value.
.C("S_set_compact_time_ratio", 0.5)[[1]]
.C("S_set_compact_time_ratio", 0.1)[[1]]
# The x87 control word: a zero mask only reads it; the precision bits
# (8 and 9) changed alone and put back.
cw <- .C("S_control_floating_point_linux", 0L, 0L)[[1]]
cw %% 64 == 63
old <- .C("S_control_floating_point_linux", 512L, 768L)[[1]]
old == cw
now <- .C("S_control_floating_point_linux", 0L, 0L)[[1]]
(now %/% 256) %% 4
invisible(.C("S_control_floating_point_linux", cw, -1L))
.C("S_control_floating_point_linux", 0L, 0L)[[1]] == cw
# No control over the floating-point unit: the answer is -1 whatever is
# passed in.
.C("S_control_floating_point", 5L)[[1]]
# With the check after each foreign call at its highest level, a call
# draws no warning: the platform hook finds nothing altered.
lv <- .C("S_reset_floating_point_control_word_after_C_call", 2L)[[1]]
.C("S_control_floating_point", 0L)[[1]]
.C("S_reset_floating_point_control_word_after_C_call", lv)[[1]]
