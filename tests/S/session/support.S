# the storage report: seven columns, arenas then header buckets
s <- storage()
names(s)
length(s$allocated) == length(s$frame) && length(s$headers) == length(s$"frame (h)")
all(s$used <= s$allocated)
all(s$frame >= 0)
all(storage(F)$frame < 0)
# the user's name comes from NAME first
setenv(c(NAME = "tester"))
user.name()
host.name() == readLines(pipe("hostname"))
# environment variables: the values before the change, named
getenv("VORELNOTSET")
setenv(c(VORELA = "abc", VORELB = "2"))
getenv(c("VORELA", "VORELB"))
setenv(c(VORELA = "new"))
getenv("VORELA")
setenv("VORELC=x=y")
getenv("VORELC")
setenv("novalue")
any(names(getenv()) == "VORELC")
# character codes of all strings, one after the other
ichar(c("AB", "", "z"))
ichar(character(0))
# a numbered menu: a number out of range or a text matching no item asks
# again; a unique prefix chooses; 0 leaves
.C("s_menu", c("apple", "banana", "cherry"), 3L, "Fruit", choice = integer(1))$choice
zz
4
ban
.C("s_menu", c("apple", "banana", "cherry"), 3L, "", choice = integer(1))$choice
0
