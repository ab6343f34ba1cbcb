# An empty description (none given, NULL or of length 0) describes the
# anonymous temporary, with the warning, instead of failing afterwards.
f <- file()
isOpen(f)
class(file(character(0)))
class(file(NULL))
