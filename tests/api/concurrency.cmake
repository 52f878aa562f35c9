tessuro_add_gtest(test_api_concurrency SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_api_concurrency.cpp
                  LIBS printer TIMEOUT 120 THREAD)
