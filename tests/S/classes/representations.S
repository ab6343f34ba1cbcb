assign("C#W", list(c(a = "numeric", b = "numeric", c = "numeric"), list(), F, NULL, list(1), function(object) TRUE, character()), where = 0, meta = 1)
w <- new("W")
w@a
w@c
validObject(w, test = T)
assign("C#Bad", list(1, 2), where = 0, meta = 1)
getClass("Bad")
.Call("s_find_class", "NoSuchClass")
.Call("s_unset_class", "NeverMentionedClass")
setClass("A", representation(a = "numeric"))
setClass("B", representation(b = "character"), contains = "A")
a <- new("A", a = 4)
b <- new("B", a, b = "z")
b@a
b@b
z <- list(b = "q", a = 1)
class(z) <- "B"
z@a
z@b
.Call("containedObject", b, "A", 2, 1)@a
k <- .Call("containedObject", b, "A", 1, 2)
length(k)
f <- .Call("new_object", "file")
length(f)
length(f$pars)
as(b, "A") <- new("A", a = 9)
b@a
b@b
as(b, "A") <- "x"
