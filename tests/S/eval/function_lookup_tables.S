# A library function called many times from one place, then a definition
# of the same name appearing in the frames between two calls: the next
# call finds the new one, and the library's again once it has gone.
g <- function(k) { if (k) assign("nchar", function(x) "assigned local"); nchar("abc") }
for (i in 1:3) print(g(F))
g(T)
g(F)
# a loop variable over a list of functions, in a function and at top level
h <- function() for (nchar in list(function(x) "loop one", function(x) "loop two")) print(nchar("abc"))
for (i in 1:2) print(nchar("ab"))
h()
for (nchar in list(function(x) "top one", sqrt)) print(nchar(16))
# evaluation in frames made from lists, with and without the name
for (i in 1:4) print(eval(quote(nchar("abcd")), local = if (i %% 2 == 0) list(nchar = function(x) "from list") else list(y = 1)))
# a formal in one call, the library's in the next
r <- function(nchar = function(x) "default") nchar("abcde")
s <- function(v) nchar(v)
for (i in 1:2) print(c(s("ab"), r(), s("abc"), r(function(x) "given")))
# defined by frame 1 from a loop of calls
p <- function() nchar("abc")
for (i in 1:4) {
  if (i == 2) nchar <- function(x) "frame one"
  if (i == 3) rm(nchar)
  print(p())
}
# a function that defines the name in its own frame after some calls
w <- function(n) { for (j in 1:n) { if (j == 3) nchar <- function(x) "defined late"; print(nchar("ab")) } }
w(4)
w(2)
