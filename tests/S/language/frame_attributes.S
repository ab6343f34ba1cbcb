# frame.attrs() gives a frame's attributes, the components of its list
# ".Frame.attrs", with the names of the frame's variables; a
# ".Frame.attrs" that is not a list holds no attributes, for frame.attrs()
# as for frame.attr().
listed <- function() { .Frame.attrs <- list(a = 1, b = "x"); frame.attrs() }
listed()
for(value in list(5, "text", NULL, c(TRUE, FALSE), 1:3)) {
	f <- function(v) { .Frame.attrs <- v; list(frame.attrs(), frame.attr("a")) }
	print(f(value))
}
