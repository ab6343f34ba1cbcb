# A call of options() that is refused part way: the settings before the one
# refused are in effect and options() tells them; the rest are not applied.
options(digits = 3, width = NA, length = 20)
pi
options("digits", "width", "length")
options(prompt = "P> ", expressions = 10)
options("prompt", "expressions")
options(digits = 5, object.size = 49999)
options("digits", "object.size")
pi
# A name given twice: the later setting is in effect, and is the one told.
options(digits = 4, digits = 6)
options("digits")
pi
length(options())
# An option without a name refuses the whole call.
options("digits", width = 3)
options("digits", "width")
