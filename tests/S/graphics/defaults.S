# The null device after start-up: its geometry and the parameter defaults.
get.am(23)
get.am(30)
get.am(166)
get.am(15)
for(i in 158:161) cat(get.am(i), "")
cat("\n")
