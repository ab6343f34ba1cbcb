# The Motif graphics window: vistarMotif started through the device pipe.
# options is a string of X toolkit arguments (display, geometry, -xrm
# resources and the like), handed to the program's start-up.
motif <- function(options = "")
{
	options <- paste(as.character(options), collapse = " ")
	dev <- graphicsPipe(.device.program("vistarMotif"), if(nchar(options)) ichar(options) else numeric(0))
	# printgraph and the window's print button write the page through the
	# program's PostScript writer, which draws nothing without its
	# procedures, fonts and page region (letter paper less a quarter inch,
	# as for a PostScript file device); the colours are the window's own
	.C("S_send_ps_strings", as.character(.Device.prolog), length(.Device.prolog), "Ap")
	.C("S_send_ps_strings", as.character(.PostScript.fonts), length(.PostScript.fonts), "f")
	.C("S_send_ps_floats", as.single(.ps.file.region("letter")), 4:4, "r")
	.grz.set.device.palette(.motif.line.colors)
	invisible(dev)
}
# The line colours of the window's standard colour scheme, the colours of
# its colour numbers.
.motif.line.colors <- c("#000000", "#005FBE", "#BE005F", "#00BE00", "#FF8000", "#0080FF", "#804000",
	"#C00000", "#B8FFFF", "#FFC3FF", "#C8FFC8", "#FFD18F", "#A9E2FF", "#FFFFC3", "#FF8C8A", "#6E6E64")
