# Makes a C++ header that holds text files byte for byte, so that texts kept
# in files of their own (and checked by their own tools) are compiled into a
# library without being restated in C++.
#   cmake -DOUTPUT=header.h -DNAMESPACE=ns -DTEXTS="name=file;name=file" -P embed_texts.cmake
# Each name becomes `inline constexpr std::string_view name` in NAMESPACE.
set(body "// Made by cmake/embed_texts.cmake from the files named below: edit those.\n#pragma once\n\n")
string(APPEND body "#include <string_view>\n\nnamespace ${NAMESPACE} {\n")
foreach(text IN LISTS TEXTS)
  string(FIND "${text}" "=" eq)
  string(SUBSTRING "${text}" 0 ${eq} name)
  math(EXPR from "${eq} + 1")
  string(SUBSTRING "${text}" ${from} -1 file)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "(..)" "'\\\\x\\1'," bytes "${hex}")
  cmake_path(GET file FILENAME file_name)
  string(APPEND body "\n// ${file_name}\ninline constexpr char ${name}_bytes[] = {${bytes}};\n"
                     "inline constexpr std::string_view ${name}{${name}_bytes, sizeof ${name}_bytes};\n")
endforeach()
string(APPEND body "\n}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.new" "${body}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
