# Back-references in replacements take the subexpressions the POSIX rule
# gives: within the leftmost-longest match, each subexpression from left to
# right is as long as it can be.
sub("(a|ab)(c|bcd)(d*)", "[\\1|\\2|\\3]", "abcd")
sub("(a?)((ab)?)(b?)", "[\\1|\\2|\\3|\\4]", "ab")
sub("(a|ab)(bc|c)", "[\\1|\\2]", "abcx")
gsub("(a|ab)(c|bcd)", "<\\2\\1>", "abcd abcd")
sub("\\(a*\\)\\(a*\\)", "[\\1|\\2]", "aaa", extended = F)
sub("((a)|b)+", "[\\1|\\2]", "ab")
sub("(A|AB)(C|BCD)(D*)", "[\\1|\\2|\\3]", "xABCD", ignore.case = T)
gsub("(a|ab)(c|bcd)", "-", "abcd abc")
