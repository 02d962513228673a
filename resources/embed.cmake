# cmake -DOUT=file.cpp -DROOT=resources [-DRC=file.rc] -P embed.cmake
# Without RC: writes OUT, a table of every .bmp under ROOT as
# { "relative/path.bmp", bytes, size }.
# With RC: writes RC, every .bmp under ROOT as a BITMAP resource numbered
# from 100 in the order of their paths, and OUT, the table of those numbers
# by path.
file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/*.bmp)
list(SORT files)
if(RC)
  set(rc "// Generated from resources/; do not edit.\n")
  set(body "// Generated from resources/; do not edit.\nnamespace zemtor::resources {\n"
           "struct ResourceId {\n    const char* path;\n    int id;\n};\n"
           "extern const ResourceId kResourceIds[];\nconst ResourceId kResourceIds[] = {\n")
  set(id 100)
  foreach(f ${files})
    string(APPEND rc "${id} BITMAP \"${ROOT}/${f}\"\n")
    string(APPEND body "    {\"${f}\", ${id}},\n")
    math(EXPR id "${id} + 1")
  endforeach()
  string(APPEND body "    {nullptr, 0}};\n}  // namespace zemtor::resources\n")
  file(WRITE ${RC} "${rc}")
  file(WRITE ${OUT} "${body}")
  return()
endif()
set(body "// Generated from resources/; do not edit.\n#include \"resources/Embedded.h\"\nnamespace zemtor::resources {\nextern const Blob kBlobs[];\nnamespace {\n")
set(table "")
set(i 0)
foreach(f ${files})
  file(READ ${ROOT}/${f} hex HEX)
  string(LENGTH "${hex}" n)
  math(EXPR size "${n} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const unsigned char r${i}[] = {${bytes}};\n")
  string(APPEND table "    {\"${f}\", r${i}, ${size}},\n")
  math(EXPR i "${i} + 1")
endforeach()
string(APPEND body "}  // namespace\nconst Blob kBlobs[] = {\n${table}    {nullptr, nullptr, 0}};\n}  // namespace zemtor::resources\n")
file(WRITE ${OUT} "${body}")
