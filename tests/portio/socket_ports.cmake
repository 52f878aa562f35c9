tessuro_add_gtest(test_socket_ports SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_socket_ports.cpp
                  LIBS portio TIMEOUT 60 THREAD)
tessuro_add_gtest(test_socket_stress SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_socket_stress.cpp
                  LIBS portio TIMEOUT 120 THREAD)
