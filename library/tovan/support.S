# The storage report, the user and host names, environment variables,
# character codes and a numbered menu.

storage <- function(own = T) .Internal(storage(own), "S_storage", T, 0)
user.name <- function() .C("S_whoami", name = "")$name
host.name <- function() .C("S_gethostname", name = "")$name
getenv <- function(var = character(0)) .Call("s_get_and_set_env", as.character(var), F)
setenv <- function(x) invisible(.Call("s_get_and_set_env", x, T))
ichar <- function(x) {
	x <- as.character(x)
	.C("ichar", x, length(x), codes = integer(sum(nchar(x))))$codes
}
menu <- function(choices, title = "")
	.C("s_menu", as.character(choices), length(choices), as.character(title), choice = integer(1))$choice
