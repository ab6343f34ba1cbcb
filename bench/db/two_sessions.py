#!/usr/bin/python3
# Several sessions on one working data at once, each task a commit:
#   same N L   two sessions assign x (L doubles of one value) N times each
#              while two read it (one after synchronize()) and one lists
#              objects(): every read must be one complete value;
#   diff N L   two sessions assign 20 names each, one lists the names;
#   rm N L     one session assigns and removes x, two read it meanwhile;
#   mmap N L   as same, with both writers and readers mapping large
#              objects from their files (threshold 100,000 bytes).
# Problems print as BAD/NOX/MANY lines (a read that finds no x after an
# exists() that did is the expected "Object "x" not found").
# Usage: two_sessions.py MODE [N [L]]   (VOREL_BUILD: the build folder)
import subprocess, os, sys, shutil, random
here=os.path.dirname(os.path.abspath(__file__))
B=os.environ.get('VOREL_BUILD',os.path.join(here,'..','..','build'))
import tempfile
ROOT=tempfile.mkdtemp(prefix='vorel_two_')
def env(d):
    return {'SHOME':B+'/shome','HOME':d,'PATH':'/usr/bin:/bin'}
def fresh(name):
    d=os.path.join(ROOT,name)
    shutil.rmtree(d, ignore_errors=True); os.makedirs(d+'/.Data')
    return d
def start(d, script):
    return subprocess.Popen([B+'/Vorel'], cwd=d, env=env(d), stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
def run_all(d, scripts):
    ps=[start(d,s) for s in scripts]
    outs=[]
    for p,s in zip(ps,scripts):
        pass
    import threading
    res=[None]*len(ps)
    def feed(i):
        res[i]=ps[i].communicate(scripts[i])[0]
    ts=[threading.Thread(target=feed,args=(i,)) for i in range(len(ps))]
    [t.start() for t in ts]; [t.join() for t in ts]
    return res, [p.returncode for p in ps]
N=int(sys.argv[2]) if len(sys.argv)>2 else 300
L=int(sys.argv[3]) if len(sys.argv)>3 else 10000
mode=sys.argv[1]
d=fresh(mode)
if mode=='same':
    w=lambda tag: ''.join('x <- rep(%d, %d)\n'%(tag*100000+i, L) for i in range(N))
    r=''.join('y <- x; if(length(y) != %d || any(y != y[1])) cat("BAD", %d, length(y), "\\n") else 0\n'%(L,i) for i in range(N))
    rs="seen <- numeric(0)\n"+"".join("synchronize(1); y <- x; if(length(y) != %d || any(y != y[1])) cat(\"BAD\", %d, length(y), \"\\n\") else 0; seen <- c(seen, y[1])\n"%(L,i) for i in range(N))+"length(unique(seen))\n"
    o=''.join('z <- objects(); if(!any(z == "x")) cat("NOX", %d, "\\n") else 0\n'%i for i in range(N))
    res,rc=run_all(d,['x <- rep(0, %d)\n'%L, ])
    res,rc=run_all(d,[w(1),w(2),r,rs,o])
elif mode=='diff':
    w=lambda tag: ''.join('%s%d <- rep(%d, %d)\n'%(tag,i%20,i, L) for i in range(N))
    o=''.join('z <- objects(); if(length(z) > 41) cat("MANY", length(z), "\\n") else 0\n' for i in range(N))
    res,rc=run_all(d,[w('a'),w('b'),o])
elif mode=='rm':
    w=''.join('x <- rep(%d, %d)\nrm(x)\n'%(i, L) for i in range(N))
    r=''.join('synchronize(1); if(exists("x")) { y <- x; if(length(y) != %d || any(y != y[1])) cat("BAD", %d, length(y), "\\n") else 0 }\n'%(L,i) for i in range(N))
    res,rc=run_all(d,[w,r,r])
if mode!='mmap':
    for i,(o,c) in enumerate(zip(res,rc)):
        print('--- session',i,'rc',c); print('\n'.join(l for l in o.splitlines() if l.strip() not in ('NULL','[1] 0'))[:3000])
    print(sorted(os.listdir(d+'/.Data')))
if mode=='mmap':
    d=fresh('mmap2')
    pre='invisible(.C("S_mmap_ctl", threshold = 100000L, apply = 1L))\n'
    w=lambda tag: pre+''.join('x <- rep(%d, %d)\nx <- x + 1\n'%(tag*100000+i, L) for i in range(N))
    rs=pre+"seen <- numeric(0)\n"+"".join("synchronize(1); y <- x; if(length(y) != %d || any(y != y[1])) cat(\"BAD\", %d, length(y), \"\\n\") else 0; seen <- c(seen, y[1])\n"%(L,i) for i in range(N))+"length(unique(seen))\n"
    rk=pre+"".join("synchronize(1); y <- x; s1 <- sum(y); synchronize(1); x2 <- x; if(sum(y) != s1 || any(y != y[1])) cat(\"BADK\", %d, \"\\n\") else 0\n"%(i) for i in range(N))
    run_all(d,['x <- rep(0, %d)\n'%L]); res,rc=run_all(d,[w(1),w(2),rs,rk])
    for i,(o,c) in enumerate(zip(res,rc)):
        print('--- session',i,'rc',c); print('\n'.join(l for l in o.splitlines() if l.strip() not in ('NULL','[1] 0'))[:3000])
    print(sorted(os.listdir(d+'/.Data')))

shutil.rmtree(ROOT, ignore_errors=True)
