# Run by CTest with cmake -P for the Windows build:
#   -DCHECK=live|install -DEMULATOR=wine-run -DSIM=orbisk-sim.exe -DFORM=host_sim/form -DWORK=scratch folder
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

if(CHECK STREQUAL "live")
  # A live run on the simulated table writes its history, e-mail and graph.
  execute_process(COMMAND "${EMULATOR}" "${SIM}" --seed 1 --data-dir "Z:${WORK}" live
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  file(GLOB emails "${WORK}/outbox/*.eml")
  file(GLOB graphs "${WORK}/graphs/*.svg")
  if(NOT out MATCHES "outcome: " OR NOT EXISTS "${WORK}/history.jsonl" OR NOT emails OR NOT graphs)
    message(FATAL_ERROR "live under wine (exit ${rc}):\n${out}\n${err}")
  endif()
elseif(CHECK STREQUAL "install")
  # The install run patches the form with CR LF line ends throughout.
  file(COPY "${FORM}/index.html" "${FORM}/scripts.js" "${FORM}/style.css" DESTINATION "${WORK}")
  execute_process(COMMAND "${EMULATOR}" "${SIM}" install "Z:${WORK}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  file(READ "${WORK}/index.html" page)
  file(READ "${WORK}/scripts.js" script)
  # Counted in hex: CMake's strings do not keep a carriage return.
  file(READ "${WORK}/scripts.js" hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")  # "0d 0a ...": matches stay on byte bounds
  string(REGEX MATCHALL "0a " ends "${bytes}")
  string(REGEX MATCHALL "0d 0a " crlf_ends "${bytes}")
  list(LENGTH ends lines)
  list(LENGTH crlf_ends crlf_lines)
  if(NOT page MATCHES "KEX Drovik" OR NOT script MATCHES "toggleDrovikOptions" OR NOT lines EQUAL crlf_lines)
    message(FATAL_ERROR "the install run under wine (exit ${rc}, ${crlf_lines} of ${lines} lines CR LF):\n${out}\n${err}")
  endif()
else()
  message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()
