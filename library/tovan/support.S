# The storage report, the user and host names, environment variables and
# character codes.  (The numbered text menu is the routine "s_menu", reached
# with .C; the menu function of the graphics chapter offers it to users.)

storage <- function(own = T) .Internal(storage(own), "S_storage", T, 0)
user.name <- function() .C("S_whoami", name = "")$name
host.name <- function() .C("S_gethostname", name = "")$name
getenv <- function(var = character(0)) .Call("s_get_and_set_env", as.character(var), F)
setenv <- function(x) invisible(.Call("s_get_and_set_env", x, T))
ichar <- function(x) {
	x <- as.character(x)
	.C("ichar", x, length(x), codes = integer(sum(nchar(x))))$codes
}
