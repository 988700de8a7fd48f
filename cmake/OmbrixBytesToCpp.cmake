# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=kName -P OmbrixBytesToCpp.cmake: a C++ file that
# defines `extern const unsigned char NAME[]` and `extern const unsigned long NAMESize`
# (namespace ombrix::cli) holding the bytes of INPUT, then a 0 (so a text can be read as a C string;
# the size leaves it out).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
  "// Made at build time from ${INPUT}; not to be edited.\n"
  "namespace ombrix::cli {\nextern const unsigned char ${NAME}[];\nextern const unsigned long ${NAME}Size;\n"
  "const unsigned char ${NAME}[] = {\n${bytes}0};\nconst unsigned long ${NAME}Size = ${size};\n"
  "}  // namespace ombrix::cli\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
