# Unique names in the working data's "__tmp": made there only when it is a
# directory of the user's own that others may not write in.
u <- uniqueFileName("a")
substring(u, 1, 15)
system("rm -r .Data/__tmp && mkdir elsewhere && ln -s ../elsewhere .Data/__tmp")
uniqueFileName("b")
system("ls -A elsewhere", intern = T)
system("rm .Data/__tmp && mkdir .Data/__tmp && chmod 777 .Data/__tmp")
uniqueFileName("c")
system("chmod 755 .Data/__tmp")
substring(uniqueFileName("d"), 1, 15)
