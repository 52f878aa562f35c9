tessuro_add_gtest(test_queries SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_queries.cpp
                  LIBS printer TIMEOUT 60)
