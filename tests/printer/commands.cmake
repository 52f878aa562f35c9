tessuro_add_gtest(test_command_api SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_command_api.cpp
                  LIBS printer TIMEOUT 60)
tessuro_add_gtest(test_text_encoding SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_text_encoding.cpp
                  LIBS printer TIMEOUT 30)
tessuro_add_gtest(test_printer_classes SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_printer_classes.cpp
                  LIBS printer TIMEOUT 30)
