# Its own program: the test replaces the global operator new to make allocations fail.
# Every allocation of each open fails in turn, each with a reader thread: slow under the
# sanitizers on a busy machine.
tessuro_add_gtest(test_api_out_of_memory
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_api_out_of_memory.cpp
                  LIBS printer api_failure_rows TIMEOUT 180 THREAD)
