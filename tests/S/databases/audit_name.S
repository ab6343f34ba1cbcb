# the name of the audit file, as compiled code asks for it: empty while no
# audit file is open, then the name the session opened it under
.C("get_audit_file", "")[[1]]
audit.file("aud2")
.C("get_audit_file", "")[[1]]
invisible(system("rm -f aud2"))
