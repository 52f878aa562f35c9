tessuro_add_gtest(test_winapi_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_winapi_file.cpp
                  LIBS ybplatform TIMEOUT 30 THREAD)
tessuro_add_gtest(test_winapi_serial SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_winapi_serial.cpp
                  LIBS ybplatform TIMEOUT 30)
tessuro_add_gtest(test_winapi_devices SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_winapi_devices.cpp
                  LIBS ybplatform TIMEOUT 30)
