# Run by CTest: installs the strategy into a copy of the host's stand-in form
# and has Node.js parse the patched form script, so that the strategy's
# script (installer/form/strategy_script.js) is checked as the host's page
# loads it, inside the host's own script.
#   cmake -DSIM=orbisk-sim -DNODE=node -DFORM=host_sim/form -DWORK=scratch -P installed_script_parses.cmake
file(REMOVE_RECURSE "${WORK}")
file(COPY "${FORM}/" DESTINATION "${WORK}")
execute_process(COMMAND "${SIM}" install "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(READ "${WORK}/scripts.js" script)
if(NOT script MATCHES "function toggleDrovikOptions")
  message(FATAL_ERROR "the install run did not patch ${WORK}/scripts.js (exit ${rc}):\n${out}")
endif()
execute_process(COMMAND "${NODE}" --check "${WORK}/scripts.js" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the patched form script does not parse:\n${err}")
endif()
