# The group generic of a function, from the library's "Groups" meta object,
# and the old-style method chosen for a class through the group.
.Call("s_c_get_group", "+")
.Call("s_c_get_group", "cumsum")
.Call("s_c_get_group", "max")
.Call("s_c_get_group", "paste")
Ops.money <- function(e1, e2) 0
.Call("s_old_method_class", "*", "money")
.Call("s_old_method_class", "*", "other")
"*.money" <- function(e1, e2) 1
.Call("s_old_method_class", "*", "money")
