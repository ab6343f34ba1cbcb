# Conversion by any means follows a chain of coerce methods through
# classes in between when no path or direct method leads to the target.
setClass("A", representation(a = "numeric"))
setClass("B", representation(b = "numeric"))
setClass("C", representation(c = "character"))
setClass("D", representation(d = "character"))
setAs("A", "B", function(from) new("B", b = from@a * 2))
setAs("B", "C", function(from) new("C", c = paste("b is", from@b)))
x <- new("A", a = 1.5)
y <- .Call("s_coerce_any", x, new("C"), NULL)
class(y)
y@c
# No way yet to "D"; a method added later makes the chain one step longer.
.Call("s_coerce_any", x, new("D"), NULL)
setAs("C", "D", function(from) new("D", d = paste("via C:", from@c)))
.Call("s_coerce_any", x, new("D"), NULL)@d
.Call("s_coerce_any", new("B", b = 4), new("D"), NULL)@d
# A direct method defined after the chain was used is taken instead.
setAs("A", "C", function(from) new("C", c = "direct"))
.Call("s_coerce_any", x, new("C"), NULL)@c
.Call("s_coerce_any", x, new("D"), NULL)@d
# A step of the chain that gives no object is an error naming the class
# in between.
setClass("E", representation(e = "numeric"))
setAs("D", "E", function(from) 1:3)
.Call("s_coerce_any", new("C", c = "z"), new("E"), NULL)
# Methods leading round in a circle do not make a way.
setClass("P", representation(p = "numeric"))
setClass("Q", representation(q = "numeric"))
setAs("P", "Q", function(from) new("Q", q = from@p))
setAs("Q", "P", function(from) new("P", p = from@q))
.Call("s_coerce_any", new("P", p = 1), new("A"), NULL)
# A subclass converts to its superclass along the inheritance path.
setClass("A2", representation(extra = "logical"), contains = "A")
.Call("s_coerce_any", new("A2", a = 2.5, extra = T), new("A"), NULL)@a
.Call("s_coerce_any", new("A2", a = 2.5, extra = T), new("C"), NULL)@c
