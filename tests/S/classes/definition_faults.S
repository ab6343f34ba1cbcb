# Definitions setClass refuses, with what they would have left behind: a
# class among its own superclasses, slots named twice (the class could not
# even be printed), a validity method that is no function of the object.
setClass("Self", representation(x = "numeric"), contains = "Self")
existsClass("Self")
setClass("Up", representation(u = "numeric"), contains = "Down")
setClass("Down", representation(d = "numeric"), contains = "Up")
existsClass("Down")
extends("Up")
setClass("Twice", representation(x = "numeric", y = "logical", x = "character"))
existsClass("Twice")
setClass("V1", representation(x = "numeric"), validity = "positive")
setClass("V2", representation(x = "numeric"), validity = function() TRUE)
existsClass("V1") || existsClass("V2")
# a validity method that returns nothing to read
setClass("V3", representation(x = "numeric"), validity = function(object) NULL)
new("V3", x = 1)
validObject(.Call("new_object", "V3"), test = T)
# a prototype given without slot names: placed by the engine, an atomic
# value as the first slot
setClass("P1", representation(x = "numeric"), prototype = 3)
new("P1")@x
setClass("P2", representation(x = "numeric", y = "character"), prototype = list(4, "b"))
new("P2")@y
# redefining a class with objects about
setClass("G", representation(a = "numeric", b = "character"))
g <- new("G", a = 1, b = "u")
slot(g, "b") <- "v"
setClass("G", representation(a = "numeric", b = "character", c = "logical"))
validObject(g, test = T)
# removing it leaves g a plain list, its elements without names of their own
removeClass("G")
g
removeClass("G")
# names that are no class names
setClass("")
setClass(c("A1", "A2"))
setClass("S1", representation(x = 3))
setClass("S2", representation(x = c("numeric", "character")))
existsClass("A1") || existsClass("S1") || existsClass("S2")
new(character(0))
