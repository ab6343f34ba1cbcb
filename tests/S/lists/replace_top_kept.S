# Replacements at the top level in a list whose components the session
# keeps from an earlier task (passed over when the list is counted again),
# beside components the task made itself (counted, or marked as shared
# when the list is held twice): every holder keeps what S says it holds.
# a kept list, a copy and a component taken by earlier tasks
l <- as.list(c(10, 20, 30, 40))
k <- l
y <- l[[2]]
{ for (i in 1:4) l[[i]] <- l[[i]] + i; unlist(l) }
c(unlist(k), y)
{ for (i in 4:1) l[[i]] <- l[[i]] * 2; unlist(l) }
c(unlist(l), unlist(k), y)
# kept components beside ones this task made, and a copy part way
l <- list(1, 2L, "a", TRUE)
{ l[[1]] <- l[[1]] + 1; l[[2]] <- l[[2]] + 1L; p <- l; l[[3]] <- paste(l[[3]], "b"); l[[4]] <- !l[[4]]; l[[1]] <- l[[1]] * 10; 0 }
l
p
l
# a list made and replaced in one task, held by a second name
{ m <- as.list(1:4); q <- m; for (i in 1:4) m[[i]] <- m[[i]] * 3L; c(unlist(m), unlist(q)) }
{ for (i in 1:4) q[[i]] <- q[[i]] - 1L; c(unlist(m), unlist(q)) }
c(unlist(m), unlist(q))
# nested lists kept from an earlier task, an inner one held by another name
w <- list(list(1, 2), 3, list(4, list(5)))
inner <- w[[3]]
{ w[[2]] <- w[[2]] + 1; w[[1]][[2]] <- w[[1]][[2]] + 10; w[[3]][[2]][[1]] <- w[[3]][[2]][[1]] * 2; w[[2]] <- w[[2]] + 1; 0 }
unlist(w)
unlist(inner)
{ inner[[1]] <- 0; c(unlist(w), unlist(inner)) }
# a task failing after its first replacements keeps the list as it was
l <- as.list(1:3)
{ l[[1]] <- l[[1]] + 5L; l[[2]] <- l[[2]] + 5L; stop("part way") }
unlist(l)
{ for (i in 1:3) l[[i]] <- l[[i]] + 1L; c(unlist(l), exists("l"), get("l")[[3]]) }
unlist(l)
# methods for [[<- made part way: the plain list keeps the plain replacement
l <- as.list(c(1, 2, 3, 4))
{ for (i in 1:2) l[[i]] <- l[[i]] + 1; setMethod("[[<-", "bagk", function(x, i, ..., value) { x@items[[i]] <- value; x }); for (i in 3:4) l[[i]] <- l[[i]] + 1; unlist(l) }
setClass("bagk", representation(items = "list"))
setMethod("[[", "bagk", function(x, i, ...) x@items[[i]])
b <- new("bagk", items = list(1, 2))
{ for (i in 1:2) { b[[i]] <- b[[i]] * 5; l[[i]] <- l[[i]] * 5 }; c(unlist(b@items), unlist(l)) }
m <- as.list(1:3)
{ for (i in 1:3) { if (i == 2) "[[<-.list" <- function(x, i, value) { y <- unclass(x); y[[i]] <- value * 100L; y }; m[[i]] <- m[[i]] + 1L }; unlist(m) }
unlist(m)
# values a call made replacing components the task made itself: the old
# component held by another name, a nested list, a value taken by a name
# between replacements, in a task and in a function
{ l <- list(1, list(2, 3), 4); y <- l[[1]]; l[[1]] <- l[[1]] + 1; l[[1]] <- l[[1]] + 1; inner <- l[[2]]; l[[2]] <- l[[3]] * 2; z <- l[[2]]; l[[2]] <- l[[2]] + 1; l[[3]] <- l[[3]] - 1; c(unlist(l), y, unlist(inner), z) }
c(unlist(l), y, unlist(inner), z)
fo <- function(n) { l <- as.list(1:n); k <- l; for (r in 1:3) for (i in 1:n) { l[[i]] <- l[[i]] * 2L; if (r == 2 && i == 2) h <- l[[i]] }; c(unlist(l), unlist(k), h) }
fo(3)
{ for (i in 1:3) { l[[i]] <- l[[i]] + 0.5; if (i == 1) w <- l[[1]] }; c(unlist(l), w) }
unlist(l)
