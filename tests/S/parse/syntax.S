x <- 1 +
  2
x
1)
c(1,
  2)
y <- 3; y
quote(-3)
quote(1-2i)
quote(-x)
quote(a -> b <- c)
{ if (x > 1) "big"
  else "small" }
if (x > 1) "a"
else "b"
x +* 2
"z" <- 5
z
T <- 1
