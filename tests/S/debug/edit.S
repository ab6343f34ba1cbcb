# The edit instruction of the inspect debugger (typed, as the language has
# it, "DisableD_edit name DisableD"), with a non-interactive editor: the
# edited function replaces the old one for calls begun after the edit, while
# a frame already running keeps its definition; a text that gives no
# function leaves the function as it was; names that are no function or a
# built-in are refused; "edit" alone is only a name.
setenv("EDITOR=sed -i -e s/10/100/")
g <- function(x) {
	y <- x * 10
	y + 1
}
h <- function(a) {
	b <- g(a)
	b + g(a)
}
inspect(h(1))
DisableD_edit g DisableD
resume
g(1)
setenv("EDITOR=sed -i -e s/100/1000/")
inspect(g(3))
DisableD_edit g DisableD
step
resume
g(3)
setenv("EDITOR=sed -i -e s/function/funcshun/")
inspect(h(1))
DisableD_edit g DisableD
DisableD_edit nosuchfn DisableD
DisableD_edit sum DisableD
edit g
resume
g(2)
