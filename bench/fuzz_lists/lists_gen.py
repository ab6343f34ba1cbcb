# Prints a random S program of list and vector reads and replacements
# (every mode, names, classes, attributes, NULL, NA, negative, zero,
# fractional, huge, character and logical subscripts, lists held by two
# names, functions returning and changing lists, loops at the top level and
# in functions, <<-, get/assign, errors part way, on.exit, a user's own
# [[, +, length and as.list, options(check = T)); with a third argument
# "eval" every statement of its own goes through eval(quote(...)), which
# the quick paths of a top-level statement do not see.
#   /usr/bin/python3 lists_gen.py SEED STATEMENTS [eval] > x.S
import os, random, sys
seed = int(sys.argv[1]); n = int(sys.argv[2])
R = random.Random(seed)
vals = [
 '1:5', 'c(1.5, NA, 3, -0, 1e300)', 'c(TRUE, NA, FALSE)', 'c("a", NA, "", "\\u00e9t\\u00e9")', '1+2i',
 'list(1, "b", TRUE, 2L)', 'list(a = 1, b = list(2, 3), c = "x")', 'list()', 'NULL',
 'as.list(1:6)', 'as.list(c(2.5, NA, 4))', 'as.list(c("p", "q"))', 'as.list(c(T, F, NA))',
 'structure(list(1, 2, 3), class = "foo")', 'structure(list(x = 1, y = 2), class = "bar")',
 'structure(list(1, 2), myattr = "z")', 'structure(1:4, names = c("a", "b", "c", "d"))',
 'list(NULL, NA, list())', 'as.list(1:3 + 0.5)', 'list(1:3, letters[1:2])',
 'matrix(1:6, 2)', 'as.list(integer(0))', 'c(a = 1L, b = NA)',
]
subs = ['1', '2', '3L', '2.7', '0', '-1', 'NA', '"a"', '"zz"', 'TRUE', 'FALSE', '1e10', '4', '6', '2^31',
        'c(1, 2)', 'NULL', '-1:-2', '0.5', 'as.integer(NA)', '"b"', 'factor("a")', 'i', 'k']
consts = ['0', '1L', '2.5', 'TRUE', 'NA', 'NULL', '"s"', '-0', 'NaN', '1e-310', '3', 'FALSE', 'NA_real_' if False else '1e308*10', 'list(1)', '1:2']
vecsubs = ['1', 'c(2, NA)', '0', '-1', 'c(TRUE, FALSE)', '7', '"a"', 'c(1, 1)', '2.5', 'integer(0)', 'NA', '-(1:2)', 'c(-1, 0)']
names = ['l1', 'l2', 'l3', 'v1', 'v2']
out = []
init = ['l1 <- list(1, "b", TRUE)', 'l2 <- as.list(1:4)', 'l3 <- list(a = 1, b = 2)', 'v1 <- c(1.5, 2, NA)', 'v2 <- c(a = 1L, b = 2L)', 'bi <- get("[[")', 'i <- 1; k <- 2']
for t in init: out.append(t)
def show(x):
    out.append('cat(deparse(%s), "\\n"); cat(deparse(attributes(%s)), "\\n")' % (x, x))
# LISTS_MORE=1 adds the kinds from 38 on (nested [[<- with a vector index,
# dimnames, attributes<- and class<-, data frame columns, failed
# replacements); without it a seed gives the program it always gave.
MORE = os.environ.get("LISTS_MORE") == "1"
def stmt():
    k = R.randrange(44 if MORE else 38)
    x = R.choice(names); y = R.choice(names)
    s = R.choice(subs); c = R.choice(consts)
    if k == 0: out.append('%s <- %s' % (x, R.choice(vals))); show(x)
    elif k == 1: out.append('%s[[%s]] <- %s' % (x, s, c)); show(x)
    elif k == 2: out.append('%s[[%s]] + 1' % (x, s))
    elif k == 3: out.append('%s[[%s]] * 2 - %s[[%s]]' % (x, s, y, R.choice(subs)))
    elif k == 4: out.append('%s[[%s]] > 1' % (x, s))
    elif k == 5: out.append('%s <- %s' % (y, x)); out.append('%s[[%s]] <- %s' % (x, s, c)); show(x); show(y)
    elif k == 6: out.append('%s[%s] <- %s' % (x, R.choice(vecsubs), c)); show(x)
    elif k == 7: out.append('%s <- as.list(%s)' % (y, x)); show(y)
    elif k == 8:
        out.append('for(i in %s) %s[[i]] <- %s' % (R.choice(['1:3', 'seq(along = %s)' % x, 'c(2, 2)', '3:1', 'list(1, 2L)', 'c(1, NA)', '0:2']), x, c)); show(x)
    elif k == 9:
        out.append('f <- function(x) { for(i in %s) x[[i]] <- %s; x }' % (R.choice(['1:3', 'seq(along = x)', '2', 'c(3, 1)', '1:5']), c))
        out.append('%s <- f(%s)' % (y, x)); show(y); show(x)
    elif k == 10:
        out.append('s <- 0; for(i in %s) s <- s + %s[[i]]; s' % (R.choice(['1:2', 'seq(along = %s)' % x, '2:3']), x))
    elif k == 11:
        out.append('g <- function() for(i in 1:2) %s[[i]] <<- %s' % (x, c)); out.append('g()'); show(x)
    elif k == 12:
        out.append('assign("%s", get("%s")); get("%s")[[%s]]' % (y, x, y, s)); show(y)
    elif k == 13:
        out.append('h <- function(x) { on.exit(cat("exit", length(x), "\\n")); x[[2]] <- %s; x[[%s]] <- 1; stop("part way") }' % (c, s))
        out.append('h(%s)' % x); show(x)
    elif k == 14:
        out.append('"[[.foo" <- function(x, i) "mine"'); out.append('%s[[%s]]' % (x, s)); out.append('remove("[[.foo")')
    elif k == 15:
        out.append('"[[" <- function(x, i) if(identical(i, 2) && !is.character(x)) 99 else bi(x, i)'); out.append('%s[[%s]] + 1' % (x, s)); out.append('for(i in 1:2) %s[[i]] <- %s[[i]] + 1' % (x, x)); out.append('remove("[[")'); show(x)
    elif k == 16:
        out.append('"+" <- function(e1, e2) "plus"'); out.append('%s[[%s]] + 1' % (x, s)); out.append('remove("+")')
    elif k == 17:
        out.append('length <- function(x) 2'); out.append('for(i in seq(along = %s)) %s[[i]] <- %s' % (x, x, c)); out.append('rm(length)'); show(x)
    elif k == 18:
        out.append('as.list <- function(x) list("own")'); out.append('%s <- as.list(%s)' % (y, x)); out.append('rm(as.list)'); show(y)
    elif k == 19:
        # (an error while checking is on turns the checks off and says so, which
        # a transcript run with the checks on does not print: none here)
        out.append('options(check = T)'); out.append('%s[[%s]] <- %s' % (x, R.choice(['1', '1L']), R.choice(consts[:4] + ['list(1)']))); out.append('length(%s)' % x); out.append('options(check = F)'); show(x)
    elif k == 20:
        out.append('i <- %s; k <- %s' % (R.choice(subs[:21]), R.choice(subs[:21])))
        out.append('%s[[i]] <- %s[[k]]' % (x, y)); show(x)
    elif k == 21:
        out.append('f2 <- function(l) { l[[2]] <- %s; l[[1]] <- l[[2]] + 1; l }' % c); out.append('%s <- f2(%s)' % (y, x)); show(y); show(x)
    elif k == 22:
        out.append('m <- matrix(%s, %s)' % (R.choice(['1:6', 'c(1.5, NA, 3, 4, 5, 6)', 'c(T, F, NA, T, T, F)', 'letters[1:6]', 'as.list(1:6)']), R.choice(['2', '3']))); out.append('cat(deparse(m[, %s]), "\\n")' % R.choice(['1', '2', '-1', '0', '3', 'NA', '2L', '"a"', 'c(1, 3)', 'TRUE'])); out.append('m[, %s] <- %s' % (R.choice(['1', '2']), c)); show('m')
    elif k == 23:
        out.append('for(i in 1:3) { if(i == 2) %s <- %s; %s[[i]] <- %s[[i]] }' % (y, x, x, y)); show(x); show(y)
    elif k == 24:
        out.append('tf <- function() { for(i in 1:3) { %s[[i]] <- i; if(i == 2) stop("half") } }' % x); out.append('tf()'); show(x)
    elif k == 25:
        out.append('w <- 0; while(w < 2) { w <- w + 1; %s[[w]] <- %s; if(w == 1) next }' % (x, c)); show(x)
    elif k == 26:
        out.append('for(i in %s) attr(%s, "a")[%s] <- %s' % (R.choice(['1:3', '2:1', 'c(1, 1)', 'seq(along = %s)' % x]), x, R.choice(['i', 'i + 1', '2', 'NA', '0']), c)); show(x)
    elif k == 27:
        out.append('for(i in %s) names(%s)[%s] <- %s' % (R.choice(['1:2', 'seq(along = %s)' % x, '2']), x, R.choice(['i', 'i + 1', '1', 'NA', '"b"']), R.choice(['"n"', 'paste("n", i)', 'NA', '""', 'i']))); show(x)
    elif k == 28:
        out.append('m <- matrix(%s, 2); for(i in 1:2) { dim(m) <- NULL; m[[i]] <- %s; dim(m) <- c(2, length(m) / 2) }' % (R.choice(['1:6', 'as.list(1:4)', 'letters[1:4]', 'c(1.5, NA, 3, 4)']), c)); show('m')
    elif k == 29:
        out.append('%s <- list(a = list(b = %s)); %s <- %s' % (x, R.choice(vals), y, x))
        out.append('for(i in %s) %s$a$b[%s] <- %s' % (R.choice(['1:3', '2', 'c(1, NA)']), x, R.choice(['i', 'i + 1', '1', '"q"']), c)); show(x); show(y)
    elif k == 30:
        out.append('for(i in %s) %s[[i]]$c <- %s' % (R.choice(['1:2', 'seq(along = %s)' % x, '1', '3:2']), x, c)); show(x)
    elif k == 31:
        out.append('fc <- factor(%s); for(i in %s) levels(fc)[%s] <- %s' % (R.choice(['c("u", "v", "u")', 'c(2, 1, 2, 3)', 'c("a", NA)']), R.choice(['1:2', '1', '2:1']), R.choice(['i', 'i + 1', 'NA']), R.choice(['"w"', 'paste("L", i)', '"v"', 'NA']))); show('fc'); out.append('as.integer(fc)')
    elif k == 32:
        out.append('"sec<-" <- function(x, value) { x[[2]] <- value; x }')
        out.append('for(i in %s) sec(%s) <- %s' % (R.choice(['1:2', '1', 'c(1, 1)']), x, c)); show(x)
        out.append('g <- function(x) { for(i in 1:2) sec(x) <- i; x }; %s <- g(%s)' % (y, x)); show(y); show(x); out.append('remove("sec<-")')
    elif k == 33:
        out.append('s <- NULL; for(e in %s) s <- c(s, length(e)); s' % R.choice([x, 'NULL', 'factor(c("u", "v", "u"))', 'list()', 'list(NULL, 1)', '%s[[1]]' % x]))
        out.append('for(e in %s) e[[1]] <- 0; %s' % (x, x)); show(x)
    elif k == 34:
        out.append('s <- 0; for(i in %s) { switch(i %%%% 3 + 1, next, s <- s + i, break); %s[[i]] <- s }' % (R.choice(['1:6', 'seq(along = %s)' % x, '3:1']), x)); show(x); out.append('s')
    elif k == 35:
        out.append('oe <- function(x) { for(i in 1:2) { on.exit(cat("exit", length(x), i, "\\n"), add = %s); x[[i]] <- %s }; x }' % (R.choice(['T', 'F']), c))
        out.append('%s <- oe(%s)' % (y, x)); show(y); show(x)
    elif k == 36:
        out.append('for(i in 1:2) { %s <- %s; attr(%s, "u")[i] <- i; names(%s)[i] <- "m" }' % (y, x, y, y)); show(x); show(y)
    elif k == 37:
        out.append('nest <- list(p = %s); for(i in 1:2) nest$p[[i]]$c <- %s' % (x, c)); show('nest'); show(x)
    elif k == 38:
        # [[<- with a vector index into nested lists
        out.append('nl <- list(a = list(b = %s, c = 1), d = %s)' % (x, y))
        out.append('nl[[%s]] <- %s' % (R.choice(['c(1, 1)', 'c("a", "b")', 'c(1, 2)', 'c(2, 1)', 'c(1, 1, 1)', 'c("a", "z")', 'c(1, 3)']), c)); show('nl')
        out.append('for(i in 1:2) nl[[c(1, 1)]][[i]] <- %s' % c); show('nl')
    elif k == 39:
        out.append('m <- matrix(%s, 2, dimnames = list(c("r", "s"), c("p", "q", "t")))' % R.choice(['1:6', 'c(1.5, NA, 3, 4, 5, 6)', 'letters[1:6]', 'as.list(1:6)']))
        out.append('m["%s", "%s"] <- %s' % (R.choice(['r', 's']), R.choice(['p', 'q', 't']), c)); show('m')
        out.append('dimnames(m)[[%s]][1] <- "n"; for(nm in c("p", "t")) m["s", nm] <- %s' % (R.choice(['1', '2']), c)); show('m')
    elif k == 40:
        out.append('attributes(%s) <- %s' % (x, R.choice(['list(names = c("a", "b", "c"))', 'NULL', 'list(u = 1:2)', 'list(class = "foo")', 'list(dim = c(1, length(%s)))' % x])))
        show(x)
    elif k == 41:
        out.append('class(%s) <- %s; %s <- unclass(%s)' % (x, R.choice(['"foo"', 'c("foo", "bar")', 'NULL']), y, x)); show(x); show(y)
    elif k == 42:
        out.append('df <- data.frame(x = 1:3, y = c(1.5, 2, 3))')
        out.append('%s <- %s' % (R.choice(['df$x[%s]' % R.choice(vecsubs[:9]), 'df[["y"]][%s]' % R.choice(vecsubs[:9]), 'df$y[[%s]]' % R.choice(['1', '3', '4'])]), c)); show('unclass(df)')
    elif k == 43:
        # a replacement that fails part way leaves the variable as it was
        out.append('%s <- %s' % (x, R.choice(vals))); out.append('%s[[%s]] <- stop("no value")' % (x, s)); show(x)
        out.append('%s$a[[%s]] <- { %s[[1]] <- "changed"; stop("late") }' % (x, s, y)); show(x); show(y)
for i in range(n): stmt()
import json
form = sys.argv[3] if len(sys.argv) > 3 else 'plain'
if form == 'plain': print('\n'.join(out))
else:
    # every statement of its own evaluated through eval(quote(...)): the quick paths of a top-level statement do not see it
    res = []
    for line in out:
        parts = []; depth = 0; cur = ''
        j = 0
        while j < len(line):
            ch = line[j]
            if ch in '({': depth += 1
            if ch in ')}': depth -= 1
            if ch == '"':
                q = line.index('"', j + 1); cur += line[j:q + 1]; j = q + 1; continue
            if depth == 0 and line[j:j + 2] == '; ':
                parts.append(cur); cur = ''; j += 2; continue
            cur += ch; j += 1
        parts.append(cur)
        import re
        def wrap(p):
            if p.startswith('cat('): return p
            d = 0; top = False
            for j, ch in enumerate(p):
                if ch in '([{': d += 1
                elif ch in ')]}': d -= 1
                elif d == 0 and p[j:j + 2] == '<-': top = True; break
            if re.match(r'^"[^"]*" <-', p): top = True
            if top and not p.startswith(('for', 'while')): return 'invisible(eval(quote(%s)))' % p
            return 'eval(quote(%s))' % p
        res.append('; '.join(wrap(p) for p in parts))
    print('\n'.join(res))
