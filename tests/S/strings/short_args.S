# Partial matching through .C with a table shorter than its size says: refused
# before anything is read.
.C("p_match", "a", "ab", c(1:1, 100000:100000), integer(1))
# right sizes: "me" starts both mean and median, "mo" only mode
.C("p_match", c("me", "mo"), c("mean", "median", "mode"), 2:3, integer(2))[[4]]
