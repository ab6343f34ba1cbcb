# Closure environments: switched off, nothing is kept
.Call("S_closure_create_environment", 1)
old <- .C("S_set_closure_enabled", 1:1)[[1]]
old
# a prefix longer than 99 characters is cut to 99
z <- .C("S_closure_initialize_id", paste(rep("p", 120), collapse = ""))
.C("S_closure_initialized", 0:0)[[1]]
make.counter <- function(start) {
	count <- start
	env <- .Call("S_closure_create_environment", 2)
	again <- .Call("S_closure_create_environment", 2)
	print(identical(env, again))
	f <- function() {
		.Call("S_closure_set_variable", 2, "count", count + 1)
		count
	}
	structure(list(f, structure(list(env), class = "closureEnvironment")), class = "closureFunction")
}
k <- make.counter(10)
class(k)
k()
k()
id <- paste(paste(rep("p", 99), collapse = ""), "0", sep = ".")
get(paste("closure", id, "var", "count", sep = "."))
get(paste("closure", id, "var", "start", sep = "."))
exists(paste("closure", id, "parent", sep = "."))
# a name no environment holds is assigned in the working data
.Call("S_closure_set_variable", 2, "fresh", 5)
fresh
# nested environments chain by identifier
outer <- function() {
	a <- 1
	env <- .Call("S_closure_create_environment", 2)
	mid <- function() {
		b <- 2
		env2 <- .Call("S_closure_create_environment", 3)
		inner <- function() a + b
		structure(list(inner, structure(list(env2), class = "closureEnvironment")), class = "closureFunction")
	}
	m <- structure(list(mid, structure(list(env), class = "closureEnvironment")), class = "closureFunction")
	m()
}
h <- outer()
h()
p <- paste(rep("p", 99), collapse = "")
exists(paste("closure", p, "1", "parent", sep = "."))
get(paste("closure", p, "2", "parent", sep = ".")) == paste(p, "1", sep = ".")
exists(paste("closure", p, "2", "var", "b", sep = "."))
