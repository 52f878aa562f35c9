tessuro_add_gtest(test_api_tcp SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_api_tcp.cpp
                  LIBS printer TIMEOUT 60 THREAD)
