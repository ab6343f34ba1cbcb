warning("careful")
2
