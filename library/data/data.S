# The "data" chapter: its functions join as their routines are built.
