# setenv needs a variable name for every value: "=value", an empty name or a
# name holding "=" is refused, and a refused call changes no variable, not
# even the ones before the bad element.
setenv("VORELTA=old")
setenv("=1")
setenv(c("VORELTA=new", "VORELTB"))
getenv("VORELTA")
setenv(c(VORELTA = "new", "2"))
x <- "1"; names(x) <- "VORELTA=B"; setenv(x)
getenv("VORELTA")
setenv(c(VORELTA = "new"))
getenv("VORELTA")
setenv("VORELTB=a=b")
getenv("VORELTB")
