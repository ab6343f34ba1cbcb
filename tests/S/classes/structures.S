setClass("M", representation(.Data = "numeric", unit = "character"), contains = c("structure", "vector"))
m1 <- new("M", .Data = c(1, 2), unit = "cm")
m2 <- new("M", .Data = c(10, 20), unit = character())
r <- m1 + m2
class(r)
r@unit
r@.Data
r2 <- m2 + m1
r2@unit
m1@.Data
attr(m1, "unit") <- 5
m1@unit
attr(m1, "unit") <- NULL
m1@unit
attr(m1, "unit") <- quote(f(x))
attr(m1, "note") <- "n"
class(m1)
attr(m1, "note")
attr(m1, "unit")
attributes(r)
