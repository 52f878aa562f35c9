# cmake -DRUNNER=<run_qtest.sh> -DFIXTURE=<qtest_runner_fixture> -DFUNCTIONS=<script>
#       -DLOG=<file> -P CheckQtTestRunner.cmake
# The runner's exit code for each outcome of the fixture's functions: 0 for a pass, the skip
# code for a skip, anything else for a failure or a run without totals, even when it also
# skipped or when the failures count up to the skip code. A crash kills the runner with the
# program's signal, so that ctest shows it as a crash: execute_process then gives a text
# that names it, not a number. Then the listing check of QtTestFunctions.cmake against the
# fixture: it passes only when the declared functions are exactly those the program lists.
cmake_policy(VERSION 3.16)
set(skip_code 77)
set(failures "")

function(expect function want)
    execute_process(COMMAND "${RUNNER}" ${skip_code} "${LOG}" "${FIXTURE}" ${function}
                    TIMEOUT 30 RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(want STREQUAL "pass")
        set(ok 0)
        if(result STREQUAL "0")
            set(ok 1)
        endif()
    elseif(want STREQUAL "skip")
        set(ok 0)
        if(result STREQUAL "${skip_code}")
            set(ok 1)
        endif()
    elseif(want STREQUAL "crash")
        set(ok 1)
        if(result MATCHES "^[0-9]+$")
            set(ok 0)
        endif()
    else()
        set(ok 1)
        if(result STREQUAL "0" OR result STREQUAL "${skip_code}")
            set(ok 0)
        endif()
    endif()
    if(NOT ok)
        set(failures "${failures}  ${function}: want ${want}, runner gave ${result}\n"
            PARENT_SCOPE)
    endif()
endfunction()

expect(passes pass)
expect(skips skip)
expect(skipsOneRowFailsAnother fail)
expect(fails77Times fail)
expect(crashes crash)
expect(endsEarly fail)

set(all "passes,skips,skipsOneRowFailsAnother,fails77Times,crashes,endsEarly")
foreach(case "${all}" "passes,skips,skipsOneRowFailsAnother,crashes,endsEarly"
             "${all},missing")
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DTESSURO_QTEST_CHECK=${FIXTURE}"
                            "-DTESSURO_QTEST_DECLARED=${case}" -P "${FUNCTIONS}"
                    TIMEOUT 30 RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(case STREQUAL all AND NOT result STREQUAL "0")
        string(APPEND failures "  the listing check fails the whole list: ${result}\n")
    elseif(NOT case STREQUAL all AND result STREQUAL "0")
        string(APPEND failures "  the listing check passes the declared list ${case}\n")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "run_qtest.sh or the listing check is wrong:\n${failures}")
endif()
