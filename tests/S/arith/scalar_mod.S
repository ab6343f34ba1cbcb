# %/% and %% of single values: the quotient is the floor of the exact one,
# the remainder has the divisor's sign, and whole operands give whole values.
7L %% 3L
7L %/% 3L
storage.mode(7L %% 3L)
7L %/% 2.5
-7L %% 3L
-7L %/% 2L
7L %% -3L
7L %/% -2L
0L %% 5L
TRUE %% 2L
storage.mode(TRUE %/% 2L)
NA %% 2L
7.5 %% 2
7.5 %/% 2
-7.5 %% 2
1000001L %% 1000
1000001L %% 1000.5
s <- 0
for (i in 1:10) s <- s + i %% 3
s
x <- 1:1000
for (i in 1:2000) y <- x[i %% 1000 + 1]
y
x[2001 %/% 1000]
