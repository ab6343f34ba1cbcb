# The "stat" chapter: its functions join as their routines are built.
