# A form feed or a vertical tab is white space wherever scan looks for it:
# at the end of a line, between fields, for every kind of field.
put <- function(text, file) cat(text, file = file, sep = "")
put("1\014\n2\013\n", "w1")
scan("w1")
scan("w1", integer(), keep.integer = T)
scan("w1", 1i)
scan("w1", "")
put("1\0142\0133\n4 5\0146\n", "w2")
scan("w2", list(0, 0, 0))
scan("w2", "")
count.fields("w2")
