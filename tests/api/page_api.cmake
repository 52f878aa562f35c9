tessuro_add_gtest(test_page_api SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_page_api.cpp
                  LIBS printer TIMEOUT 60)
