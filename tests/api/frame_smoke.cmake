tessuro_add_gtest(test_api_frame_smoke SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_api_frame_smoke.cpp
                  LIBS printer TIMEOUT 60)
