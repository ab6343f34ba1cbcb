#!/usr/bin/env bash
# A statistician's day, end to end, in a scratch folder: makes the 10^4-row
# CSV with pandas, reads it into the working data through dcvconv (scan
# cannot read quoted fields holding the separator), runs each analysis
# script with scripts/vorel and writes its output beside it, exports the
# data to .sav, .dta and .xlsx and checks them (oracle.py), and renders the
# report's pages to PNG.  Usage: bench/user_day/run.sh [scratch-folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-/tmp/user_day}
mkdir -p "$out" && cd "$out"
rm -rf .Data && mkdir .Data
/usr/bin/python3 "$here/make_data.py" day.csv
"$root/build/dcvconv" -n NA -x 17:.Data/day 18 day.csv | tail -1
for f in "$here"/S/*.S; do
  b=$(basename "$f" .S)
  /usr/bin/time -f "$b %e s" "$root/scripts/vorel" < "$f" > "$b.out" 2>&1 || true
done
"$root/build/dcvconv" -O 1 -x 22:day.sav 17 .Data/day | tail -1
"$root/build/dcvconv" -O 1 -x 14:day.dta 17 .Data/day | tail -1
"$root/build/dcvconv" -x 54:day.xlsx 17 .Data/day | tail -1
pspp-convert day.sav daysav.csv 2> /dev/null
/usr/bin/python3 "$here/oracle.py"
pdftoppm -r 50 -png rep.pdf pdfpage
gs -q -dNOPAUSE -dBATCH -sDEVICE=png16m -r50 -sOutputFile=pspage%d.png rep.ps
