# The fast image and run-length paths against plain reference forms, on the benchmark's
# picture too.
tessuro_add_gtest(test_image_reference SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_image_reference.cpp
                  LIBS printer TIMEOUT 300)
if(TARGET test_image_reference)
    target_include_directories(test_image_reference PRIVATE ${CMAKE_SOURCE_DIR}/bench)
endif()
