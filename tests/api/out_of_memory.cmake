# Its own program: the test replaces the global operator new to make allocations fail.
tessuro_add_gtest(test_api_out_of_memory
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_api_out_of_memory.cpp
                  LIBS printer api_failure_rows TIMEOUT 60 THREAD)
