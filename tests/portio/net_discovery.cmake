tessuro_add_gtest(test_net_discovery SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_net_discovery.cpp
                  LIBS printer TIMEOUT 60 THREAD)
# The wide search in a process with no locale in its environment.
tessuro_add_gtest(test_net_discovery_c_locale
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_net_discovery_c_locale.cpp
                  LIBS printer TIMEOUT 60 THREAD)
