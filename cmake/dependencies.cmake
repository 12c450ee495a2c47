# The project's dependencies, all from Debian's packages.
#
# A native build finds them through their CMake packages. A cross build for
# Windows cannot use the build machine's /usr/include as a whole (its C
# library headers would shadow mingw's), so the header-only libraries are
# staged into the build tree and GoogleTest is built from Debian's sources.
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(stage "${CMAKE_BINARY_DIR}/third_party/include")
  file(MAKE_DIRECTORY "${stage}")
  file(COPY /usr/include/nlohmann /usr/include/CLI /usr/include/fmt DESTINATION "${stage}")
  file(COPY /usr/include/pcg_random.hpp /usr/include/pcg_extras.hpp /usr/include/pcg_uint128.hpp
       /usr/include/utf8cpp/utf8.h /usr/include/utf8cpp/utf8 DESTINATION "${stage}")
  if(DROVIK_TESTS)
    file(COPY /usr/include/rapidxml DESTINATION "${stage}")  # the chart tests' SVG reader
    set(DROVIK_RAPIDXML_INCLUDE_DIR "${stage}" CACHE PATH "RapidXML's headers, staged")
  endif()
  add_library(nlohmann_json INTERFACE)
  target_include_directories(nlohmann_json SYSTEM INTERFACE "${stage}")
  add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
  add_library(CLI11 INTERFACE)
  target_include_directories(CLI11 SYSTEM INTERFACE "${stage}")
  add_library(CLI11::CLI11 ALIAS CLI11)
  # Debian's libfmt is built for the build machine: mingw gets fmt header-only.
  add_library(fmt INTERFACE)
  target_include_directories(fmt SYSTEM INTERFACE "${stage}")
  target_compile_definitions(fmt INTERFACE FMT_HEADER_ONLY=1)
  add_library(fmt::fmt ALIAS fmt)
  add_library(utf8cpp INTERFACE)
  target_include_directories(utf8cpp SYSTEM INTERFACE "${stage}")
  add_library(drovik_third_party INTERFACE)
  target_include_directories(drovik_third_party SYSTEM INTERFACE "${stage}")
  target_link_libraries(drovik_third_party INTERFACE ws2_32)
  find_package(Threads REQUIRED)
  if(DROVIK_TESTS)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
    # Debian's sources define the GTest:: aliases themselves.
  endif()
  set(DROVIK_BENCHMARKS OFF)
  # Debian's cpp-httplib is a library for the build machine only: the
  # Windows build leaves out the stand-in form server.
  set(DROVIK_HAVE_HTTP_SERVER OFF)
else()
  find_package(nlohmann_json 3.10 REQUIRED)
  find_package(CLI11 REQUIRED)
  find_package(fmt 9 REQUIRED)
  find_package(utf8cpp 3 REQUIRED)
  find_package(Threads REQUIRED)
  find_package(PkgConfig REQUIRED)
  # Debian builds cpp-httplib as a library; its flags (TLS, compression)
  # must match the library's, so they come from its pkg-config file. Only
  # the form server links it (PkgConfig::HTTPLIB).
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_library(drovik_third_party INTERFACE)
  set(DROVIK_HAVE_HTTP_SERVER ON)
  if(DROVIK_TESTS)
    find_package(GTest REQUIRED)
  endif()
endif()
