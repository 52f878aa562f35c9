tessuro_add_gtest(test_device_enumerators
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_device_enumerators.cpp
                  LIBS printer TIMEOUT 30)
tessuro_add_gtest(test_serial_port SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_serial_port.cpp
                  LIBS printer TIMEOUT 30 THREAD)
tessuro_add_gtest(test_usb_lpt_ports SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_usb_lpt_ports.cpp
                  LIBS printer TIMEOUT 30 THREAD)
tessuro_add_gtest(test_device_port_race
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_device_port_race.cpp
                  LIBS portio TIMEOUT 30 THREAD)
