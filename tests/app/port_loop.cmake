# The port panel's hidden open-and-close loop.
tessuro_add_qtest(test_app_port_loop SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_port_loop.cpp
                  TIMEOUT 90)
