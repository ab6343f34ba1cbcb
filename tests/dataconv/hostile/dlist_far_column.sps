VARIABLES
   id              1-11 
   x               1120711362-1120711370
DATA
          1       1.5
