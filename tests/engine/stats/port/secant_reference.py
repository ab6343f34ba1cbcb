# A reference for the secant minimiser's iteration counts, written from the
# mathematics of the method and not from the C++ code: double-dogleg trust-
# region steps on a dense model Hessian H (its Newton step by a dense solve),
# Powell-damped BFGS updates of H itself, the trust-region step assessment
# with its radius factors, restore codes and convergence tests, D = 1,
# H0 = I and a first step of length 1.  With bounded=True the radius after
# an accepted step is not shrunk by a factor of at least 1 (the rule of the
# bounded driver; the bounds themselves are not modelled, so use it only
# where they stay inactive).
#   /usr/bin/python3 secant_reference.py 2 200
# prints, for extended Rosenbrock functions of those sizes from
# (-1.2, 1, -1.2, 1, ...): iterations, f and gradient evaluations, f, code.
import numpy as np, sys

MACHEP = 2.0**-52

def defaults():
    v = {}
    v.update({19:0.1,20:-0.1,21:0.1,22:0.5,23:2.0,24:0.1,25:4.0,26:0.1,27:1e-4,28:0.75,29:0.5,30:0.75,
              31:1e-20,32:1e-10,33:2.0**-26,34:100*MACHEP,35:1.0,36:1.0,37:1e-10,38:-1.0,43:0.8})
    return v

class Box: pass

def dogleg(V, dig, nwt):
    gnorm=V[1]; nwtnrm=V[3]; ghinvg=2*V[6]
    rl = V[8]/nwtnrm if nwtnrm>0 else 1.0
    if nwtnrm<=0 or rl>=1:
        V[5]=0; V[2]=nwtnrm; V[4]=-ghinvg; V[7]=V[6]; return -nwt
    V[2]=V[8]
    cfact=(gnorm/V[44])**2; cnorm=gnorm*cfact
    relax=1-V[43]*(1-gnorm*cnorm/ghinvg)
    if rl>=relax:
        V[5]=1-(rl-relax)/(1-relax); V[4]=-rl*ghinvg; V[7]=rl*(1-rl/2)*ghinvg; return -rl*nwt
    if cnorm>=V[8]:
        t=-V[8]/gnorm; V[5]=1+cnorm/V[8]; V[4]=-V[8]*gnorm
        V[7]=V[8]*(gnorm-0.5*V[8]*(V[44]/gnorm)**2); return t*dig
    ctrnwt=cfact*relax*ghinvg/gnorm
    t1=ctrnwt-gnorm*cfact**2
    t2=V[8]*(V[8]/gnorm)-gnorm*cfact**2
    femnsq=(relax*nwtnrm/gnorm)*(relax*nwtnrm)-ctrnwt-t1
    t=t2/(t1+np.sqrt(t1*t1+femnsq*t2))
    a=(t-1)*cfact; b=-t*relax
    V[5]=2-t; V[4]=a*gnorm**2+b*ghinvg
    V[7]=-a*gnorm*((b+1)*gnorm)-b*(1+b/2)*ghinvg-0.5*(V[44]*a)**2
    return a*dig+b*nwt

def assess(IV, V):
    """Step assessment: labels as in the description (A..Q)."""
    nfc=IV[6]; rfac=1.0; goodx=True
    IV[12]=0; IV[9]=0
    c=IV[29]
    if c<1 or c>12: IV[29]=13; return
    lab={1:'B',2:'C',3:'A',4:'A',5:'D',6:'P',12:'K'}.get(c,'N')
    while True:
        if lab=='A':
            IV[10]=1; IV[8]=0; V[12]=V[13]
            if IV[2]==0: lab='H'; continue
            IV[10]=-1; IV[13]=IV[29]; lab='F'; continue
        if lab=='B':
            if IV[5]==IV[32]:
                IV[10]=IV[11]; IV[8]=-1; lab='H'; continue
            lab='C'; continue
        if lab=='C':
            IV[10]+=1; lab='D'; continue
        if lab=='D':
            if IV[10]>0: lab='E'; continue
            if IV[2]!=0: lab='F'; continue
            IV[10]=-IV[10]
            lab={1:'B',2:'C',3:'H',4:'H',5:'G'}.get(IV[13],'E'); continue
        if lab=='E':
            if IV[2]==0: lab='G'; continue
            if IV[8]>0: lab='L2'; continue
            IV[10]=-IV[10]; IV[13]=IV[29]; lab='F'; continue
        if lab=='F':
            V[16]=V[22]; IV[8]-=1; IV[29]=5; IV[9]=1; return
        if lab=='G':
            if V[10]<V[12]: lab='H'; continue
            if IV[5]!=IV[32]: IV[5]=IV[32]; IV[12]=1
            lab='L2'; continue
        if lab=='L2':
            if V[12]>=V[13]: lab='H'; continue
            IV[9]=1; V[10]=V[12]; V[7]=V[15]; V[4]=V[14]
            if not IV[12]: rfac=V[2]/V[18]
            V[2]=V[18]; nfc=IV[7]; goodx=False; lab='H'; continue
        if lab=='H':
            V[11]=V[13]-V[10]
            if V[11]>V[27]*V[7] or IV[8]>0: lab='I'; continue
            if V[10]<V[13]: IV[7]=nfc
            else: IV[32]=IV[5]; V[12]=V[10]; V[10]=V[13]; IV[9]=1
            IV[29]=1
            if IV[10]>=IV[11]: IV[29]=5; IV[8]-=1
            lab='J'; continue
        if lab=='I':
            IV[7]=nfc; V[18]=V[2]
            if V[11]>V[7]*V[26]: lab='M'; continue
            IV[29]=2 if IV[10]<IV[11] else 4; rfac=1.0; lab='J'; continue
        if lab=='J':
            IV[13]=IV[29]; emax=V[4]+V[11]; V[16]=0.5*rfac
            if emax<V[4]: V[16]=rfac*max(V[24],0.5*V[4]/emax)
            lab='K'; continue
        if lab=='K':
            if V[17]<=V[34]: IV[29]=12; lab='Q'; continue
            IV[29]=IV[13]
            lab='O' if V[10]<V[13] else 'Pq'; continue
        if lab=='M':
            if V[11]< -V[28]*V[4] or IV[8]<0 or IV[9]==1:
                V[16]=1.0; IV[29]=3; lab='Pq'; continue
            V[16]=V[25]
            if V[11]<(0.5/V[16]-1)*V[4]: V[16]=max(V[23],0.5*V[4]/(V[4]+V[11]))
            IV[29]=4
            if V[5]==0: lab='Pq'; continue
            if V[3]>=0 and (V[3]<2*V[2] or V[6]<1.2*V[11]): lab='Pq'; continue
            IV[29]=5; IV[8]+=1; lab='O'; continue
        if lab=='O':
            V[12]=V[10]; IV[32]=IV[5]
            if IV[9]!=1: IV[9]=2
            V[18]=V[2]; IV[7]=nfc; V[15]=V[7]; V[14]=V[4]; lab='Pq'; continue
        if lab=='N':
            IV[29]=IV[13]; goodx=True
            if V[18]<0: IV[29]=12
            lab='Q'; continue
        if lab=='Pq':
            IV[13]=IV[29]; lab='Q'; continue
        if lab=='P':
            V[4]=V[14]; V[2]=abs(V[18]); IV[29]=IV[13]
            if V[18]<=0: IV[29]=12
            V[6]=-V[7]; V[7]=V[15]; IV[9]=3; lab='S22'; continue
        if lab=='S22':
            if -V[6]<=V[37]*abs(V[13]): IV[29]=11
            return
        if lab=='Q':
            if IV[9]==1 and V[12]<V[13]: IV[9]=3
            if abs(V[10])<V[31]: IV[29]=10
            if 0.5*V[11]>V[7]: return
            emax=V[32]*abs(V[13]); emaxs=V[37]*abs(V[13])
            if V[7]<=emaxs and (V[2]>V[36] or V[5]==0): IV[29]=11
            if V[3]>=0:
                k=2 if ((V[6]>0 and V[6]<=emax) or (V[6]==0 and V[7]==0)) else 0
                if V[5]==0 and V[17]<=V[33] and goodx: k+=1
                if k>0: IV[29]=k+6
            if (IV[29]>5 and IV[29]!=12) or V[5]==0: return
            if V[2]>V[36]:
                if 0.5*V[2]<=V[36]: return
                xm=V[36]/V[2]
                if xm*(2-xm)*V[7]>=emaxs: return
            else:
                if V[7]>=emaxs: return
                if V[3]>0 and 0.5*V[3]<=V[36]: return
            if V[6]<0: lab='S22'; continue
            V[14]=V[4]; V[18]=-V[2] if IV[29]==12 else V[2]; V[15]=V[7]
            IV[9]=0 if IV[9]==3 else 2
            IV[29]=6; return

def relchange(d,x,x0):
    num=np.max(np.abs(d*(x-x0))); den=np.max(d*(np.abs(x)+np.abs(x0)))
    return num/den if den>0 else 0.0

def bfgs(H,s,y):
    Hs=H@s; shs=s@Hs; ys=y@s
    if ys<0.1*shs:
        th=0.9*shs/(shs-ys); y=th*y+(1-th)*Hs; ys=y@s
    return H-np.outer(Hs,Hs)/shs+np.outer(y,y)/ys

def minimise(f, g, x, d=None, bounded=False, maxit=5000, maxfev=10000, factor_update=None):
    n=len(x); x=np.array(x,float); d=np.ones(n) if d is None else np.array(d,float)
    V=defaults(); V.update({k:0.0 for k in list(range(1,19))+[44]}); IV={k:0 for k in range(1,60)}
    IV[17]=maxfev; IV[18]=maxit; IV[5]=1; IV[11]=1; IV[35]=-1
    H=np.diag(d**2)
    V[10]=f(x); nf=1; G=g(x); ng=1
    V[1]=np.linalg.norm(G/d)
    V[8]=V[35]; IV[35]=0
    it=0; first=True
    while True:
        # new iteration
        if it>=IV[18]: return x,V[10],it,nf,ng,10
        it+=1
        if not first:
            t=V[16]*V[2]
            if (not bounded) or V[16]<1 or t>V[8]: V[8]=t
        first=False
        V[13]=V[10]; IV[29]=4; x0=x.copy(); G0=G.copy(); have=False
        lastgood=None
        while True:
            # step computation
            if not have:
                Lc=np.linalg.cholesky(H)
                nwt=np.linalg.solve(H,G); V[6]=0.5*G@nwt; V[3]=np.linalg.norm(d*nwt)
                dig=G/d**2; V[44]=np.sqrt(dig@H@dig); have=True
            step=dogleg(V,dig,nwt)
            rst=None
            if IV[29]==6:
                rst=2 if IV[9]==2 else 3
            else:
                IV[2]=0
                if V[2]<=0: rst=3
                elif IV[29]==5 and V[16]>1 and V[7]<=1.2*V[11]: rst=0 if IV[9]==2 else 3
            if rst is None:
                if nf>=IV[17]: return x,V[10],it,nf,ng,9
                x=x0+step; V[10]=f(x); nf+=1; rst=3
            V[17]=relchange(d,x,x0)
            assess(IV,V)
            r=IV[9]
            if r==1: x=x0.copy()
            elif r==2: lastgood=step.copy()
            elif r==3:
                step=lastgood.copy(); x=x0+step; V[17]=relchange(d,x,x0); IV[9]=rst
            c=IV[29]
            if c in (0,1,5): V[8]=V[16]*V[2]; continue
            if c==6: V[8]=V[36]; continue
            if c==13: raise RuntimeError("64")
            if c in (2,3,4): break
            if 7<=c<=12:
                code=c-4
                if V[10]>=V[13] or IV[13]==14: return x,V[10],it,nf,ng,code
                IV[13]=14; IV[55]=code; break
        # accept: gradient at x
        w=H@step if IV[29]==3 else None
        G=g(x); ng+=1; V[1]=np.linalg.norm(G/d)
        if IV[55]:
            return x,V[10],it,nf,ng,IV[55]
        y=G-G0
        if IV[29]==3:
            if np.linalg.norm((w-y)/d)<=V[1]*V[29] or G@step<V[4]*V[30]: V[16]=V[23]
        H=bfgs(H,step,y)

def rosen(n):
    odd=np.arange(0,n,2); even=odd+1
    def fr(x):
        a=x[even]-x[odd]**2; return np.sum(100*a**2+(1-x[odd])**2)
    def gr(x):
        a=x[even]-x[odd]**2; gg=np.zeros(n)
        gg[odd]=-400*x[odd]*a-2*(1-x[odd]); gg[even]=200*a; return gg
    return fr,gr,np.tile([-1.2,1.0],n//2)

if __name__=="__main__":
    for n in [int(a) for a in sys.argv[1:]] or [2,4,20,200]:
        fr,gr,x0=rosen(n)
        for b in (False,True):
            x,fv,it,nf,ng,code=minimise(fr,gr,x0,bounded=b)
            print(n,"bounded" if b else "plain",it,nf,ng,fv,code)
