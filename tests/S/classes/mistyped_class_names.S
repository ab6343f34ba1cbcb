# getSlots and isVirtualClass given something other than a class name say
# so against the call typed.
getSlots(sum)
getSlots(1:3)
getSlots(new("timeDate", .Data = list(as.integer(c(3653, 14000)), as.integer(c(1000, 4)))))
getSlots(character(0))
isVirtualClass(matrix(numeric(0), 0, 0))
isVirtualClass(y ~ x)
isVirtualClass(list("numeric", "vector"))
