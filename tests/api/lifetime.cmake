tessuro_add_gtest(test_api_lifetime SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_api_lifetime.cpp
                  LIBS printer TIMEOUT 60 THREAD)
