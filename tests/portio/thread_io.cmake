tessuro_add_gtest(test_thread_io SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_thread_io.cpp
                  LIBS portio TIMEOUT 60 THREAD)
