tessuro_add_gtest(test_bluetooth_ports
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_bluetooth_ports.cpp
                  LIBS printer TIMEOUT 30)
