# The setting, paper, query and file tests of the function-test catalogue.
tessuro_add_qtest(test_app_device_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_device_tests.cpp
                  TIMEOUT 90)
