# The function and allocation profiler.  profile.start() switches it on: from
# then on every change of the call stack prints the new function names as an
# indented call tree, and every vector or heap allocation prints a line, on
# the standard output or on the file given.  profile.stop() switches it off
# and forgets the call tree, so the next start begins a new one.
profile.start <- function(file = "")
{
	if(!is.character(file) || length(file) != 1)
		stop("file must be a single character string")
	if(nchar(file) > 0)
		.C("s_set_profile_output", file)
	else .C("s_reset_profile_output")
	.C("s_set_profile_mode")
	invisible(NULL)
}
profile.stop <- function()
{
	.C("s_reset_profile_mode")
	.C("s_reset_profile_output")
	invisible(NULL)
}
