# Class definitions of the library.  This file sorts last in its chapter, so
# that every function the definitions use exists when they run.

# The class of routine interface declarations (see setInterface).
setClass("interface", representation(classes = "character", copy = "integer",
	naok = "logical", language = "character"))
