# Builds the example hosts of examples/ against the SDK as a host's
# developer gets it, not against the build tree, and runs them:
#   MODE=install  cmake --install into an empty prefix
#   MODE=deb      the .deb that CPack makes, unpacked with dpkg-deb -x in an
#                 empty folder
# Arguments: BUILD (the build tree), SOURCE (the project), WORK (a folder of
# this test's own), LIBDIR (the install libdir, relative), MODE.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "install")
  set(prefix "${WORK}/prefix")
  run("${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}")
elseif(MODE STREQUAL "deb")
  run(cpack -G DEB --config "${BUILD}/CPackConfig.cmake" -B "${WORK}/package")
  file(GLOB debs "${WORK}/package/*.deb")
  list(LENGTH debs count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one .deb in ${WORK}/package, found: ${debs}")
  endif()
  run(dpkg-deb -x "${debs}" "${WORK}/unpacked")
  set(prefix "${WORK}/unpacked/usr")
else()
  message(FATAL_ERROR "MODE must be install or deb, not '${MODE}'")
endif()

foreach(file "${LIBDIR}/liborbisk_sdk.a" "${LIBDIR}/liborbisk_sdk.so" "${LIBDIR}/cmake/Orbisk/OrbiskConfig.cmake"
             "${LIBDIR}/pkgconfig/orbisk.pc" "include/orbisk/plugin_abi.h" "include/orbisk/host_operations.h"
             "${LIBDIR}/orbisk/libOrbisk_Conformance.so")
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "${MODE}: ${file} is not installed under ${prefix}")
  endif()
endforeach()

# A clean environment: only the installed tree and the system.
set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
run("${CMAKE_COMMAND}" -S "${SOURCE}/examples" -B "${WORK}/examples" -G Ninja "-DCMAKE_PREFIX_PATH=${prefix}"
    -DCMAKE_BUILD_TYPE=Release)
run("${CMAKE_COMMAND}" --build "${WORK}/examples")

set(plugins "${prefix}/${LIBDIR}/orbisk")
run("${WORK}/examples/example_host" "${plugins}")
foreach(expected "bet_amount_per_level(1, 2) = 28" "Drovik_Percentage(1, 100, 50, 100) = " "the optimal base unit: [")
  string(FIND "${run_output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "example_host printed:\n${run_output}\nwithout '${expected}'")
  endif()
endforeach()
# The C++ host once more, built by hand with pkg-config's flags as a
# Makefile would: without C++20 the headers say what is missing.
find_program(CXX NAMES c++ g++ REQUIRED)
find_program(PKG_CONFIG NAMES pkg-config REQUIRED)
run("${PKG_CONFIG}" --cflags --libs orbisk)
separate_arguments(pc_flags UNIX_COMMAND "${run_output}")
set(host_source "${SOURCE}/examples/cpp_host/example_host.cpp")
execute_process(COMMAND "${CXX}" -std=c++17 -fsyntax-only ${pc_flags} "${host_source}" RESULT_VARIABLE status
                ERROR_VARIABLE err)
string(FIND "${err}" "need C++20: compile with -std=c++20" at)
if(status EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "the C++ host built as C++17 (status ${status}) without the SDK's message:\n${err}")
endif()
run("${CXX}" -std=c++20 "${host_source}" ${pc_flags} "-Wl,-rpath,${prefix}/${LIBDIR}" -o "${WORK}/pc_host")
run("${WORK}/pc_host" "${plugins}")
string(FIND "${run_output}" "bet_amount_per_level(1, 2) = 28" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the host built with pkg-config printed:\n${run_output}")
endif()

run("${WORK}/examples/example_c_host" "${plugins}")
foreach(expected "bet_amount_per_level[1,2] = 28" "Drovik_Percentage[1,100,50,100,true] = ")
  string(FIND "${run_output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "example_c_host printed:\n${run_output}\nwithout '${expected}'")
  endif()
endforeach()
