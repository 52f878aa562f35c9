# Queries and text over real ports: the rows wait in whole seconds, so each is a test of its
# own and they run side by side. A row takes up to eight seconds on a busy machine.
tessuro_add_gtest(test_api_queries SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_api_queries.cpp
                  LIBS printer TIMEOUT 60 THREAD)
