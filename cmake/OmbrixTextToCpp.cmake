# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=kName -P OmbrixTextToCpp.cmake: a C++ file that
# defines `extern const char NAME[]` (namespace ombrix::cli) holding the text of INPUT.
file(READ ${INPUT} text)
set(delimiter "ombrix_text")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's delimiter")
endif()
file(WRITE ${OUTPUT}.tmp
  "// Made at build time from ${INPUT}; not to be edited.\n"
  "namespace ombrix::cli {\nextern const char ${NAME}[];\n"
  "const char ${NAME}[] = R\"${delimiter}(${text})${delimiter}\";\n}  // namespace ombrix::cli\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
