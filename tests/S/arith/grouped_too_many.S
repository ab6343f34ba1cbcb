# A count of groups past the storage limits is an error and the session goes on.
igroupSums(1:3, c(1, 2, 1), ngroups = 1e15)
igroupMaxs(T, 9007199254740993)
igroupSums(1:3, c(1, 2, 1))
