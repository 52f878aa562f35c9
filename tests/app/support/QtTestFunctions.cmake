# Read by ctest as it starts, never by the build: declares each test function of one Qt
# Test program as a ctest test of its own, <program>.<function>, running
# "<program> <function>" (every data row of that function), so that ctest can spread a
# program over the cores and time each function on its own. The list comes from the built
# program itself ("-functions") and is kept beside it until the program or this script
# changes. A program that cannot list its functions shows as one failing test that says
# why, never as no test at all. Otherwise a test named after the program itself lists the
# functions again and fails, naming them, unless each line the program prints is exactly
# one of the functions declared here and each declared function is one of those lines: a
# function lost between the listing and ctest fails visibly instead of silently missing.
#
# Each function runs through run_qtest.sh, which exits with TESSURO_QTEST_SKIP_CODE when
# the function skipped and failed nothing: ctest then shows it as skipped.
#
# Run with -DTESSURO_QTEST_FAILED=<file> it is that failing test: it prints the file.
if(DEFINED TESSURO_QTEST_FAILED)
    file(READ "${TESSURO_QTEST_FAILED}" why)
    message(FATAL_ERROR "${why}")
endif()

# Run with -DTESSURO_QTEST_CHECK=<program> -DTESSURO_QTEST_DECLARED=<function>,... it is
# the program's listing check.
if(DEFINED TESSURO_QTEST_CHECK)
    cmake_policy(VERSION 3.16)
    execute_process(COMMAND "${TESSURO_QTEST_CHECK}" -functions
                    TIMEOUT 120
                    RESULT_VARIABLE result
                    OUTPUT_VARIABLE output
                    ERROR_VARIABLE errors)
    if(NOT result STREQUAL "0")
        message(FATAL_ERROR "\"${TESSURO_QTEST_CHECK} -functions\" failed (exit: ${result})\n"
                            "--- output:\n${output}\n--- errors:\n${errors}")
    endif()
    string(REPLACE "," ";" declared "${TESSURO_QTEST_DECLARED}")
    set(expected)
    foreach(function IN LISTS declared)
        list(APPEND expected "${function}()")
    endforeach()
    string(REPLACE "\n" ";" lines "${output}")
    list(FILTER lines EXCLUDE REGEX "^$")
    set(why "")
    foreach(line IN LISTS lines)
        if(NOT line IN_LIST expected)
            string(APPEND why "  listed, but no test runs it: ${line}\n")
        endif()
    endforeach()
    foreach(line IN LISTS expected)
        if(NOT line IN_LIST lines)
            string(APPEND why "  a test runs it, but it is not listed: ${line}\n")
        endif()
    endforeach()
    if(NOT lines)
        string(APPEND why "  no function listed\n")
    endif()
    if(why)
        message(FATAL_ERROR "${TESSURO_QTEST_CHECK} -functions and the tests differ:\n${why}")
    endif()
    list(LENGTH lines count)
    message(STATUS "each of the ${count} functions listed is a test")
    return()
endif()

set(TESSURO_QTEST_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")
get_filename_component(TESSURO_QTEST_RUNNER "${CMAKE_CURRENT_LIST_DIR}/run_qtest.sh" ABSOLUTE)
set(TESSURO_QTEST_SKIP_CODE 77)

# tessuro_qtest_functions(PROGRAM name EXECUTABLE path CMAKE path INCLUDE_FILE path
#                         LIST_FILE path HOME folder WORKING_DIRECTORY folder TIMEOUT s
#                         [FUNCTION_TIMEOUTS function=s ...] LABELS ...
#                         ENVIRONMENT var=value ...)
# HOME is the program's folder: each function gets HOME/<function> as its home, with a
# configuration folder inside, so that functions running side by side never share a
# settings store or a desktop folder. A function named in FUNCTION_TIMEOUTS gets that
# time-out instead of the program's.
function(tessuro_qtest_functions)
    cmake_parse_arguments(Q ""
        "PROGRAM;EXECUTABLE;CMAKE;INCLUDE_FILE;LIST_FILE;HOME;WORKING_DIRECTORY;TIMEOUT"
        "FUNCTION_TIMEOUTS;LABELS;ENVIRONMENT" ${ARGN})
    set(failed_file "${Q_LIST_FILE}.failed")
    if(NOT EXISTS "${Q_EXECUTABLE}")
        file(WRITE "${failed_file}" "${Q_EXECUTABLE} is not built")
        tessuro_qtest_failing()
        return()
    endif()
    # Kept only while strictly newer than what it was made from (IS_NEWER_THAN holds for
    # equal times as well).
    if(EXISTS "${Q_LIST_FILE}" AND NOT "${Q_EXECUTABLE}" IS_NEWER_THAN "${Q_LIST_FILE}"
       AND NOT "${Q_INCLUDE_FILE}" IS_NEWER_THAN "${Q_LIST_FILE}"
       AND NOT "${TESSURO_QTEST_SCRIPT}" IS_NEWER_THAN "${Q_LIST_FILE}")
        include("${Q_LIST_FILE}")
        return()
    endif()

    # The listing runs as the tests do: offscreen, in a home of the program's own, under
    # the same sanitizer options (the environment ctest runs in, then the program's own).
    file(MAKE_DIRECTORY "${Q_HOME}/.config")
    execute_process(
        COMMAND "${Q_CMAKE}" -E env ${Q_ENVIRONMENT} "HOME=${Q_HOME}"
                "XDG_CONFIG_HOME=${Q_HOME}/.config" "${Q_EXECUTABLE}" -functions
        WORKING_DIRECTORY "${Q_WORKING_DIRECTORY}"
        TIMEOUT 120
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE errors)
    set(functions)
    string(REPLACE "\n" ";" lines "${output}")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
            list(APPEND functions "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    if(NOT result STREQUAL "0" OR NOT functions)
        file(WRITE "${failed_file}"
             "\"${Q_EXECUTABLE} -functions\" listed no test functions (exit: ${result})\n"
             "--- output:\n${output}\n--- errors:\n${errors}\n")
        file(REMOVE "${Q_LIST_FILE}")  # so that the next run lists again
        tessuro_qtest_failing()
        return()
    endif()

    set(script "")
    set(declared)
    foreach(function IN LISTS functions)
        set(test "${Q_PROGRAM}.${function}")
        set(home "${Q_HOME}/${function}")
        set(timeout ${Q_TIMEOUT})
        foreach(entry IN LISTS Q_FUNCTION_TIMEOUTS)
            if(entry MATCHES "^${function}=([0-9]+)$")
                set(timeout ${CMAKE_MATCH_1})
            endif()
        endforeach()
        string(APPEND script
            "file(MAKE_DIRECTORY [==[${home}/config]==])\n"
            "add_test([==[${test}]==] [==[${TESSURO_QTEST_RUNNER}]==] ${TESSURO_QTEST_SKIP_CODE}"
            " [==[${home}/results.txt]==] [==[${Q_EXECUTABLE}]==] ${function})\n"
            "set_tests_properties([==[${test}]==] PROPERTIES\n"
            "    WORKING_DIRECTORY [==[${Q_WORKING_DIRECTORY}]==]\n"
            "    TIMEOUT ${timeout}\n"
            "    SKIP_RETURN_CODE ${TESSURO_QTEST_SKIP_CODE}\n"
            "    LABELS [==[${Q_LABELS}]==]\n"
            "    ENVIRONMENT [==[${Q_ENVIRONMENT};HOME=${home};"
            "XDG_CONFIG_HOME=${home}/config]==])\n")
        list(APPEND declared "${function}")
    endforeach()
    list(JOIN declared "," declared)
    string(APPEND script
        "add_test([==[${Q_PROGRAM}]==] [==[${Q_CMAKE}]==]"
        " [==[-DTESSURO_QTEST_CHECK=${Q_EXECUTABLE}]==]"
        " [==[-DTESSURO_QTEST_DECLARED=${declared}]==] -P [==[${TESSURO_QTEST_SCRIPT}]==])\n"
        "set_tests_properties([==[${Q_PROGRAM}]==] PROPERTIES\n"
        "    WORKING_DIRECTORY [==[${Q_WORKING_DIRECTORY}]==]\n"
        "    TIMEOUT ${Q_TIMEOUT}\n"
        "    LABELS [==[${Q_LABELS}]==]\n"
        "    ENVIRONMENT [==[${Q_ENVIRONMENT};HOME=${Q_HOME};"
        "XDG_CONFIG_HOME=${Q_HOME}/.config]==])\n")
    file(WRITE "${Q_LIST_FILE}" "${script}")
    file(REMOVE "${failed_file}")
    include("${Q_LIST_FILE}")
endfunction()

# The one test that stands for a program whose functions are unknown: it fails, printing
# the reason written to failed_file. A macro, to see the caller's arguments.
macro(tessuro_qtest_failing)
    add_test("${Q_PROGRAM}" "${Q_CMAKE}" "-DTESSURO_QTEST_FAILED=${failed_file}" -P
             "${TESSURO_QTEST_SCRIPT}")
    set_tests_properties("${Q_PROGRAM}" PROPERTIES TIMEOUT ${Q_TIMEOUT} LABELS "${Q_LABELS}")
endmacro()
