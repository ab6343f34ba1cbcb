#!/usr/bin/python3
# Kills sessions at random moments of their commits, hundreds of times,
# and checks the working data after each: every object holds the complete
# value of one task (the last committed or the one being committed), the
# next session starts and reads everything, no temporary stays behind.
# Each session runs tasks that store 22 objects (two of 200,000 doubles,
# six whose names need generated file names) and remove four every fourth
# task, then q(); it gets SIGKILL (most often), SIGTERM or SIGHUP after
# 0-0.6 s.  Usage: kill_loop.py [rounds]   (VOREL_BUILD: the build folder)
import subprocess, os, sys, shutil, random, time, signal, re
here=os.path.dirname(os.path.abspath(__file__))
B=os.environ.get('VOREL_BUILD',os.path.join(here,'..','..','build'))
import tempfile
D=tempfile.mkdtemp(prefix='vorel_kill_')
def env(): return {'SHOME':B+'/shome','HOME':D,'PATH':'/usr/bin:/bin'}
os.makedirs(D+'/.Data')
names=['v%d'%i for i in range(12)]+['a/%d'%i for i in range(6)]+['r%d'%i for i in range(4)]
lens={n:(200000 if i%6==0 else 50+i) for i,n in enumerate(names)}
def task(g):
    s='cat("start %d\\n")\n'%g
    body=[]
    for n in names:
        if n.startswith('r') and g%4==0:
            body.append('if(exists("%s", where = 1)) remove("%s", where = 1)'%(n,n))
        elif n.startswith('a/'):
            body.append('assign("%s", rep(%d, %d))'%(n,g,lens[n]))
        else:
            body.append('%s <- rep(%d, %d)'%(n,g,lens[n]))
    return s+'{ '+'; '.join(body)+' }\n'
check='''for(n in objects()) { v <- get(n); if(is.numeric(v) && length(v) > 0) cat("OBJ", n, length(v), min(v), max(v), "\\n") }
cat("CHECKED\\n")
'''
sigs=[signal.SIGKILL]*6+[signal.SIGTERM,signal.SIGHUP]
K=int(sys.argv[1]) if len(sys.argv)>1 else 50
gen=1; bad=0; last={}; stats={}
for it in range(K):
    script=''.join(task(gen+j) for j in range(40))+'q()\n'
    p=subprocess.Popen([B+'/Vorel'],cwd=D,env=env(),stdin=subprocess.PIPE,stdout=subprocess.PIPE,stderr=subprocess.STDOUT,text=True)
    p.stdin.write(script); p.stdin.flush()
    time.sleep(random.uniform(0.0,0.6))
    sg=random.choice(sigs)
    try: p.send_signal(sg)
    except ProcessLookupError: pass
    try: p.stdin.close()
    except BrokenPipeError: pass
    out=p.stdout.read(); p.wait()
    starts=[int(x) for x in re.findall(r'start (\d+)',out)]
    G=max(starts) if starts else gen-1
    # check
    c=subprocess.run([B+'/Vorel'],cwd=D,env=env(),input=check,capture_output=True,text=True)
    objs={}
    for l in c.stdout.splitlines():
        m=re.match(r'OBJ (\S+) (\d+) (\S+) (\S+)',l)
        if m: objs[m.group(1)]=(int(m.group(2)),float(m.group(3)),float(m.group(4)))
    probs=[]
    if 'CHECKED' not in c.stdout or c.returncode!=0: probs.append('checker failed rc=%d: %r'%(c.returncode,(c.stdout+c.stderr)[-600:]))
    extra=[l for l in c.stdout.splitlines() if not l.startswith('OBJ') and l!='CHECKED']
    if extra: probs.append('checker said: %r'%extra[:5])
    lo=G-1 if starts else 0
    for n in names:
        if n not in objs:
            if n.startswith('r') or gen==1 and n not in last: continue
            probs.append('missing %s'%n); continue
        ln,mn,mx=objs[n]
        if ln!=lens[n] or mn!=mx: probs.append('MIXED %s %r'%(n,objs[n]))
        elif not (lo<=mn<=G+1) and not (n in last and last[n][1]==mn) and not (n.startswith('r') and mn<=G+1): probs.append('gen %s %r G=%d'%(n,objs[n],G))
    left=[f for f in os.listdir(D+'/.Data') if f.startswith('___') and not f in ('___nonfile',)]
    if left: probs.append('temporaries left %r'%left)
    if probs:
        bad+=1; print('iter',it,'sig',sg,'rc',p.returncode,'G',G,probs[:6]); print('  session out tail:',out[-300:].replace('\n','|'))
    last=objs; stats.setdefault((p.returncode, G-gen if starts else -99),0); stats[(p.returncode, G-gen if starts else -99)]+=1
    gen=G+2 if starts else gen
    gen=max(gen, max([o[2] for o in objs.values()]+[0])+1); gen=int(gen)
print("iterations",K,"bad",bad)
print("(exit status, tasks begun) of the killed sessions:",sorted(stats.items()))
shutil.rmtree(D, ignore_errors=True)
sys.exit(1 if bad else 0)
