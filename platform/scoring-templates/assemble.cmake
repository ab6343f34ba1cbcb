# Assembles the template directory of the exported scoring projects in OUT:
# the readme, KrObjects.h (the interface header), KrObjects.c (the object,
# data-set, meta-data, conversion and dump units of the library, joined),
# Kr<Kind>.h / Kr<Kind>.c and <Kind>_main.c for each of the eight kinds.
# The C sources are the library's own (written in the common subset of C
# and C++), so a project scores as the library does.
set(kinds KMeansCluster kmeans LinearRegression linear LogisticRegression logistic
          PrincipalComponents pca CoxRegression cox NeuralNetwork network Tree tree NaiveBayes naivebayes)
file(MAKE_DIRECTORY ${OUT})
file(COPY ${TEMPLATES}/readme.txt ${TEMPLATES}/example.csv DESTINATION ${OUT})
file(READ ${MODELS}/krater.h header)
file(WRITE ${OUT}/KrObjects.h "${header}")
set(objects "")
foreach(unit kraterobjects kratermatrix kraterdump kratermeta kraterconvert kratermodels)
  file(READ ${MODELS}/${unit}.cpp text)
  string(REPLACE "#include \"krater.h\"" "#include \"KrObjects.h\"" text "${text}")
  string(APPEND objects "${text}\n")
endforeach()
file(WRITE ${OUT}/KrObjects.c "${objects}")
file(READ ${TEMPLATES}/main.c.in main)
file(READ ${TEMPLATES}/kind.h.in kindHeader)
list(LENGTH kinds n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET kinds ${i} kind)
  list(GET kinds ${j} unit)
  file(READ ${MODELS}/krater${unit}.cpp text)
  string(REPLACE "#include \"krater.h\"" "#include \"KrObjects.h\"" text "${text}")
  file(WRITE ${OUT}/Kr${kind}.c "${text}")
  string(REPLACE "@KIND@" "${kind}" h "${kindHeader}")
  file(WRITE ${OUT}/Kr${kind}.h "${h}")
  string(REPLACE "@KIND@" "${kind}" m "${main}")
  file(WRITE ${OUT}/${kind}_main.c "${m}")
endforeach()
file(TOUCH ${OUT}/.stamp)
