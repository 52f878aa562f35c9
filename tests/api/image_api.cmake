tessuro_add_gtest(test_image_api SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_image_api.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/../printer/JbigDecode.cpp LIBS printer TIMEOUT 120)
if(TARGET test_image_api)
    target_include_directories(test_image_api PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../printer)
endif()
