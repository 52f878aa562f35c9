tessuro_add_gtest(test_api_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_api_frame.cpp
                  LIBS printer api_failure_rows TIMEOUT 60)
if(TARGET test_api_frame)
    # The public header, and the archive whose exported names the test lists.
    target_compile_definitions(test_api_frame PRIVATE
        TESSURO_API_HEADER="${PROJECT_SOURCE_DIR}/printer/api/YbApi.h"
        TESSURO_PRINTER_ARCHIVE="$<TARGET_FILE:printer>" TESSURO_NM="${CMAKE_NM}")
endif()
