# UseMethod: a method by class, the default, the method variables
describe <- function(x, ...) UseMethod("describe")
describe.default <- function(x, ...) cat("default:", mode(x), .Generic, .Class, .Method, "\n")
describe.fruit <- function(x, ...) cat("fruit:", .Generic, .Class, .Method, "\n")
f <- 1
class(f) <- "fruit"
describe(f)
describe(2)
# the method's own formals are matched again; the object is evaluated once
area <- function(shape, ...) UseMethod("area")
area.rect <- function(shape, w = 1, h = 1, ...) cat("rect", w * h, "\n")
r <- 0
class(r) <- "rect"
area(r, h = 3, 2)
area(r)
area({cat("shape evaluated\n"); r}, 4)
# nothing after UseMethod runs
gen <- function(x) { UseMethod("gen"); cat("not reached\n") }
gen.fruit <- function(x) "fruit method"
gen(f)
# dispatch on another object than the first argument
pick <- function(x, y) UseMethod("pick", y)
pick.fruit <- function(y) cat("pick.fruit", class(y), "\n")
pick(1, f)
# a method defined after a dispatch found none is used from then on
later <- function(x) UseMethod("later")
later.default <- function(x) "default"
later(f)
later.fruit <- function(x) "fruit"
later(f)
# ... also when it is assigned in the same top-level line
z <- 1:2; class(z) <- "late"; z; print.late <- function(x, ...) cat("late method\n"); z
# printing at the prompt and print() dispatch on the class
print.fruit <- function(x, ...) cat("<a fruit>\n")
f
print(f)
w <- 1:3
class(w) <- "wrapped"
print.wrapped <- function(x, ...) { cat("wrapped:\n"); NextMethod() }
w
# errors
nometh <- function(x) UseMethod("nometh")
nometh(f)
m <- function(x) UseMethod("m")
m.fruit <- function(x, extra) 1
m(f)
v3 <- function() UseMethod("v3")
v3()
UseMethod()
