invisible(system("rm -rf d5 d6 d7; mkdir -p d5/.Data d6/.Data d7/.Data"))
attach("d5", pos = 2)
attach("d6", pos = 2)
assign("cf", function() "five", where = 3)
assign("cf", function() "six", where = 2)
assign(".cf", function() "five", where = 3)
assign(".cf", function() "six", where = 2)
# calls use the first definition and do not look further
cf()
# a look-up of the function by name warns about later definitions,
# except for names that begin with a dot
f <- .Call("s_c_find_fun", "cf", F, T)
f <- .Call("s_c_find_fun", ".cf", F, T)
# a database attached at position 2 supplies the function from then on
attach("d7", pos = 2)
assign("cf", function() "seven", where = 2)
cf()
detach(2)
cf()
# with conflicts allowed nothing is said
options(conflicts.ok = 1)
attach("d7", pos = 2)
f <- .Call("s_c_find_fun", "cf", F, T)
options(conflicts.ok = 0)
detach(2)
detach(2)
detach(2)
invisible(system("rm -rf d5 d6 d7"))
