tessuro_add_gtest(test_image SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_image.cpp
                  LIBS printer TIMEOUT 60)
