# Displays of the source debugger.  The engine calls these with debugging
# switched off, in the frame where it stopped, passing that frame's number.

# The expression where the debugger stopped, as one string.
Debug.internal.deparse <- function(expr, frame)
	paste(deparse(substitute(expr)), collapse = "\n")

# The text typed to an eval command, evaluated in the stopped frame.  An
# error in it is reported and gives NULL: the debugger stays stopped.
Debug.internal.eval <- function(text, frame)
{
	v <- .dbg.eval.text(text, frame)
	if(length(v)) v[[1]] else NULL
}

# The names of the objects of the stopped frame.
Debug.internal.objects <- function(frame)
	.Call("S_dbg_frame_objects", as.integer(frame))

# The calls on the stack, one line each ("frame: function"), ending with
# the line of this function's own frame and a closing line; the debugger
# shows all but those two.
Debug.internal.traceback <- function(frame)
{
	n <- .Call("S_dbg_frames")
	c(paste(seq(along = n), ": ", n, sep = ""), "end of traceback")
}

# Writes text to a new temporary file and returns its name.
Debug.internal.text.to.temp.file <- function(text)
	.Call("S_dbg_temp_file", as.character(text))
