tessuro_add_gtest(test_command_api SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_command_api.cpp
                  LIBS printer TIMEOUT 60)
