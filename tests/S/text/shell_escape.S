!echo hello shell
1 + 1
