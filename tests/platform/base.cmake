tessuro_add_gtest(test_winapi_base SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_winapi_base.cpp
                  LIBS ybplatform TIMEOUT 30 THREAD)
