tessuro_add_gtest(test_net_discovery SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_net_discovery.cpp
                  LIBS printer TIMEOUT 60 THREAD)
