tessuro_add_gtest(test_queries SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_queries.cpp
                  LIBS printer TIMEOUT 60)
tessuro_add_gtest(test_queries_threaded SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_queries_threaded.cpp
                  LIBS printer TIMEOUT 120 THREAD)
