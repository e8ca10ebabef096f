#!/usr/bin/env python3
# Lists the Chinese string literals under Source/ that have no entry in
# Source/App/EnglishTexts.cpp (with --all also those with an entry that are not
# passed to tr8()/utf8()/translate() where they are written, mostly constants
# translated where they are used): the texts to look at when new interface
# texts came in. Marks: R routed where written, T in the table. Adjacent literals are joined as
# the compiler joins them; comments are skipped. Names that stay Chinese in
# every language (devices, built-in effects, graph IO nodes, zuvtool's output)
# show up too and are left as they are. Run from the repository's top folder.
import re, os, sys
showAll = '--all' in sys.argv[1:]
tbl=open('Source/App/EnglishTexts.cpp',encoding='utf8').read()
def joinlits(src):
    # returns list of (pos, joined text) of adjacent literal groups, skipping comments
    out=[];i=0;n=len(src)
    while i<n:
        if src.startswith('//',i): i=src.find('\n',i); i=n if i<0 else i; continue
        if src.startswith('/*',i): j=src.find('*/',i); i=n if j<0 else j+2; continue
        if src[i]=="'" :
            j=i+1
            while j<n and src[j]!="'":
                j+= 2 if src[j]=='\\' else 1
            i=j+1; continue
        if src[i]=='"':
            start=i;parts=[]
            while True:
                j=i+1
                while src[j]!='"': j+= 2 if src[j]=='\\' else 1
                parts.append(src[i+1:j]); i=j+1
                k=i
                while k<n and src[k] in ' \t\r\n': k+=1
                if k<n and src[k]=='"': i=k; continue
                break
            out.append((start,''.join(parts))); continue
        i+=1
    return out
keys=set(t for _,t in joinlits(tbl))
cjk=re.compile(r'[\u4e00-\u9fff\uff00-\uffef\u3000-\u303f]')
for root,_,files in os.walk('Source'):
    for f in sorted(files):
        p=os.path.join(root,f)
        if p.endswith('EnglishTexts.cpp') or not p.endswith(('.cpp','.h')): continue
        src=open(p,encoding='utf8').read()
        for pos,t in joinlits(src):
            if not cjk.search(t): continue
            line=src.count('\n',0,pos)+1
            before=src[max(0,pos-60):pos]
            routed=bool(re.search(r'(tr8|utf8|translate)\s*\(\s*$',before))
            inT=t in keys
            if not inT or (showAll and not routed):
                print(f"{p}:{line}: {'R' if routed else '-'}{'T' if inT else '-'} {before.splitlines()[-1].strip()[-50:] if before.strip() else ''} \"{t[:90]}\"")
