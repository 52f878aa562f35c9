tessuro_add_gtest(test_measure SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_measure.cpp
                  LIBS printer TIMEOUT 60)
