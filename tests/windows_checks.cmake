# The Windows build's checks of orbisk-sim.exe and both plug-in DLLs, run
# under wine by CTest (the toolchain's emulator): entry points through the
# DLL boundary, a simulated percentage, the exact figure, a live run with its
# reports, and the install run with CR LF line ends.

# The first wine start makes the prefix; the other checks wait for it.
add_test(NAME wine_prefix COMMAND "${PROJECT_SOURCE_DIR}/cmake/wine-run" wineboot --init)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine
                     ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix")

# windows_expect(NAME REGEX ARG...): orbisk-sim ARG... prints output matching REGEX.
function(windows_expect name regex)
  add_test(NAME windows.${name} COMMAND orbisk-sim ${ARGN})
  set_tests_properties(windows.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${regex}" FIXTURES_REQUIRED wine)
endfunction()

windows_expect(call_positional "^28\r?\n" call bet_amount_per_level 1 2)
windows_expect(call_named "^28\r?\n" call bet_amount_per_level level=2 base_unit=1)
windows_expect(call_real "^39\\.0\r?\n" call profit_per_level 1 1)
windows_expect(call_no_value "^null\r?\n" call get_numbers "\"1\"")
windows_expect(call_error "invalid-value error: The two dozen bets must be different\\." call randomize_numbers 1 1)
windows_expect(simulator "\"yes\"" --wheel 1,14,5,34 --limits 1000,1000,1000,1000,1000,1000
               call Drovik_Simulator 1 100 50 100)
windows_expect(percentage "100\\.0" call Drovik_Percentage 1 100 0 100 false)
windows_expect(exact "22\\.742056672653" exact 1 100 50 100)
# A folder written with a slash is a folder, not a Windows-style option.
windows_expect(slash_path "DIR: Directory does not exist: /nonexistent-folder" install /nonexistent-folder)

# The scripted checks that look at the files a command leaves.
foreach(check live install)
  add_test(NAME windows.${check}
           COMMAND "${CMAKE_COMMAND}" -DCHECK=${check} "-DEMULATOR=${PROJECT_SOURCE_DIR}/cmake/wine-run"
                   "-DSIM=$<TARGET_FILE:orbisk-sim>" "-DFORM=${PROJECT_SOURCE_DIR}/host_sim/form"
                   "-DWORK=${CMAKE_CURRENT_BINARY_DIR}/windows-${check}"
                   -P "${CMAKE_CURRENT_SOURCE_DIR}/windows_file_checks.cmake")
  set_tests_properties(windows.${check} PROPERTIES FIXTURES_REQUIRED wine
                       ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix")
endforeach()
