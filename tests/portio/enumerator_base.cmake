tessuro_add_gtest(test_enumerator_base SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_enumerator_base.cpp
                  LIBS portio TIMEOUT 30)
