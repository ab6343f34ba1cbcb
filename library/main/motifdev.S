# The Motif graphics window: vistarMotif started through the device pipe.
# options is a string of X toolkit arguments (display, geometry, -xrm
# resources and the like), handed to the program's start-up.
motif <- function(options = "")
{
	options <- paste(as.character(options), collapse = " ")
	graphicsPipe(.device.program("vistarMotif"), if(nchar(options)) ichar(options) else numeric(0))
}
