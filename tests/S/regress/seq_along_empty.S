# Positions along an empty vector are an empty integer vector, whatever the
# vector's mode.
seq(along = character())
seq(along = list())
seq(along = c("a", "b"))
