# The window's tests: Qt Test on the offscreen platform, one program per topic. Nothing
# here exists unless the application is built.
if(NOT TARGET app_core)
    return()
endif()

add_library(app_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/support/AppTestSupport.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/support/AppTestSupport.h)
target_include_directories(app_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/support)
target_link_libraries(app_test_support PUBLIC app_core tessuro_test_support Qt5::Test)

set(TESSURO_APP_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

# tessuro_add_qtest(<name> SOURCES ... [TIMEOUT s])
# Each program gets a home and a configuration folder of its own, so the settings store
# and the desktop folder are never the real user's.
function(tessuro_add_qtest name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 60)
    endif()
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE app_test_support app_resources PkgConfig::CJSON)
    target_compile_definitions(${name} PRIVATE
        TESSURO_TRANSLATION_SOURCE="${CMAKE_SOURCE_DIR}/resources/translations/zh_CN.ts")
    set(home ${CMAKE_CURRENT_BINARY_DIR}/home/${name})
    file(MAKE_DIRECTORY ${home}/config)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        LABELS unit
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/config;LSAN_OPTIONS=suppressions=${TESSURO_APP_TEST_DIR}/lsan.supp:print_suppressions=0")
endfunction()

tessuro_add_qtest(test_app_form SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_form.cpp)
tessuro_add_qtest(test_app_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_window.cpp)
tessuro_add_qtest(test_app_workers SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_workers.cpp)
tessuro_add_qtest(test_app_port_panel SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_port_panel.cpp)
tessuro_add_qtest(test_app_receive SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_receive.cpp)
tessuro_add_qtest(test_app_default_folders SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_default_folders.cpp)
tessuro_add_qtest(test_app_raw_send SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_raw_send.cpp)
tessuro_add_qtest(test_app_catalogue SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_catalogue.cpp)
tessuro_add_qtest(test_app_json_sample SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_json_sample.cpp)
tessuro_add_qtest(test_app_modal_answerer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_modal_answerer.cpp)
