# The setting, paper, query and file tests of the function-test catalogue.
tessuro_add_qtest(test_app_device_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_device_tests.cpp
                  TIMEOUT 90)
# Three cases wait out the whole 3000 ms query time-out of a printer that stays silent.
tessuro_add_qtest(test_app_query_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_query_tests.cpp
                  TIMEOUT 90)
tessuro_add_qtest(test_app_file_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_tests.cpp
                  TIMEOUT 90)
# The end-of-job flush, seen as print jobs of a private CUPS daemon (skipped without root).
tessuro_add_qtest(test_app_job_flush SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_job_flush.cpp
                  ${CMAKE_SOURCE_DIR}/tests/portio/PrivateCups.cpp TIMEOUT 90)
if(TARGET test_app_job_flush)
    target_include_directories(test_app_job_flush PRIVATE ${CMAKE_SOURCE_DIR}/tests/portio)
    target_link_libraries(test_app_job_flush PRIVATE Tessuro::cups)
endif()
