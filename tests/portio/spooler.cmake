tessuro_add_gtest(test_spooler_port
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_spooler_port.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/PrivateCups.cpp
                  LIBS printer Tessuro::cups TIMEOUT 60)
tessuro_add_gtest(test_spooler_threads
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_spooler_threads.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/PrivateCups.cpp
                  LIBS printer Tessuro::cups TIMEOUT 60 THREAD)
