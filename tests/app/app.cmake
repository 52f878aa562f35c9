# The window's tests: Qt Test on the offscreen platform, one program per topic. Nothing
# here exists unless the application is built.
if(NOT TARGET app_core)
    return()
endif()

add_library(app_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/support/AppTestSupport.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/support/AppTestSupport.h)
# The window tests that give the network search a local address in namespaces of their
# own use the port tests' namespace helper.
target_include_directories(app_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/support
                                                   ${CMAKE_SOURCE_DIR}/tests/portio)
target_link_libraries(app_test_support PUBLIC app_core tessuro_test_support Qt5::Test)
target_compile_definitions(app_test_support PUBLIC
    TESSURO_TRANSLATION_SOURCE="${CMAKE_SOURCE_DIR}/resources/translations/zh_CN.ts")
# The headers every window test includes (the test library and the window's form) are
# compiled once for all of them: most of each test's build time otherwise.
target_precompile_headers(app_test_support PRIVATE <QtTest> <widget.h> <ui_widget.h>)

set(TESSURO_APP_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

# tessuro_add_qtest(<name> SOURCES ... [TIMEOUT s] [FUNCTION_TIMEOUTS <function>=s ...]
#                   [THREAD])
# Each test function of the program is a ctest test of its own, <name>.<function>, listed
# from the built program when ctest starts (support/QtTestFunctions.cmake), with the
# program's time-out unless FUNCTION_TIMEOUTS gives the function one. A time-out is at
# least three times the slowest function's time on a machine whose every core is busy.
# A function that skips (all of it or a data row) and fails nothing shows as skipped. One
# more test, <name>, fails when a function the program lists is no ctest test.
# Each function gets a home and a configuration folder of its own, so the settings store
# and the desktop folder are never the real user's, nor shared by functions running side
# by side. THREAD marks the programs that drive the window's threads; they are the ones the
# ThreadSanitizer build carries.
function(tessuro_add_qtest name)
    cmake_parse_arguments(T "THREAD" "TIMEOUT" "SOURCES;FUNCTION_TIMEOUTS" ${ARGN})
    if(TESSURO_THREAD_TESTS_ONLY AND NOT T_THREAD)
        return()
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 90)
    endif()
    set(labels unit)
    if(T_THREAD)
        set(labels thread)
    endif()
    # Qt is not built with ThreadSanitizer: its own accesses are left unchecked (it
    # synchronises in ways the sanitizer cannot see); every access of ours is checked.
    set(tsan "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1")
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE app_test_support app_resources PkgConfig::CJSON)
    target_precompile_headers(${name} REUSE_FROM app_test_support)
    # The generated file that gathers the program's moc output is empty for a test (its
    # class is moc'ed into the test's own source), and loading the headers would be all
    # of its cost.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    set(environment QT_QPA_PLATFORM=offscreen
        LSAN_OPTIONS=suppressions=${TESSURO_APP_TEST_DIR}/lsan.supp:print_suppressions=0 ${tsan})
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT
"include([==[${TESSURO_APP_TEST_DIR}/support/QtTestFunctions.cmake]==])
tessuro_qtest_functions(
    PROGRAM ${name}
    EXECUTABLE [==[$<TARGET_FILE:${name}>]==]
    CMAKE [==[${CMAKE_COMMAND}]==]
    INCLUDE_FILE [==[${include_file}]==]
    LIST_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_functions.cmake]==]
    HOME [==[${CMAKE_CURRENT_BINARY_DIR}/home/${name}]==]
    WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
    TIMEOUT ${T_TIMEOUT}
    FUNCTION_TIMEOUTS ${T_FUNCTION_TIMEOUTS}
    LABELS ${labels}
    ENVIRONMENT [==[${environment}]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

tessuro_add_qtest(test_app_form SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_form.cpp)
tessuro_add_qtest(test_app_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_window.cpp)
tessuro_add_qtest(test_app_workers SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_workers.cpp THREAD)
# Five file dialogs, each in a window of its own.
tessuro_add_qtest(test_app_port_panel SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_port_panel.cpp THREAD
                  TIMEOUT 120)
tessuro_add_qtest(test_app_receive SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_receive.cpp THREAD
                  TIMEOUT 120)
tessuro_add_qtest(test_app_default_folders SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_default_folders.cpp)
# Each of the many ways of sending the text builds a window.
tessuro_add_qtest(test_app_raw_send SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_raw_send.cpp
                  TIMEOUT 120)
# Every entry of the catalogue runs once, the Unicode pages included, in one function that
# takes up to a minute and a half on a busy machine.
tessuro_add_qtest(test_app_catalogue SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_catalogue.cpp
                  TIMEOUT 120 FUNCTION_TIMEOUTS everyEntrySendsItsOwn=300)
tessuro_add_qtest(test_app_json_sample SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_json_sample.cpp)
tessuro_add_qtest(test_app_modal_answerer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_modal_answerer.cpp)
tessuro_add_qtest(test_app_threads SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_threads.cpp THREAD
                  TIMEOUT 120)

# The runner and the listing check of the window tests, on a program of their own that
# fails on purpose (so it is no ctest test itself).
if(NOT TESSURO_THREAD_TESTS_ONLY)
    add_executable(qtest_runner_fixture
                   ${CMAKE_CURRENT_LIST_DIR}/support/qtest_runner_fixture.cpp)
    set_target_properties(qtest_runner_fixture PROPERTIES AUTOMOC ON)
    target_link_libraries(qtest_runner_fixture PRIVATE Qt5::Test)
    add_test(NAME qtest_runner
             COMMAND ${CMAKE_COMMAND} -DRUNNER=${TESSURO_APP_TEST_DIR}/support/run_qtest.sh
                     -DFIXTURE=$<TARGET_FILE:qtest_runner_fixture>
                     -DFUNCTIONS=${TESSURO_APP_TEST_DIR}/support/QtTestFunctions.cmake
                     -DLOG=${CMAKE_CURRENT_BINARY_DIR}/qtest_runner_results.txt
                     -P ${TESSURO_APP_TEST_DIR}/support/CheckQtTestRunner.cmake)
    set_tests_properties(qtest_runner PROPERTIES TIMEOUT 60 LABELS unit)
endif()
