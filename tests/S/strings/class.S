# The "string" class is defined by the library: its slots, their classes,
# and objects built on its prototype.
getSlots("string")
is.na(.Call("s_find_class", "string"))
x <- as.string(c("b", "a", "b"), levels = T)
is(x, "string")
x@offsets
class(x@stringTable)
class(x@levelsTable)
as.character(x[c(3, 2)])
