# The fast image, run-length and JBIG paths against plain reference forms, on the benchmark's
# picture too.
tessuro_add_gtest(test_image_reference SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_image_reference.cpp
                  LIBS printer Tessuro::jbig TIMEOUT 300)
if(TARGET test_image_reference)
    target_include_directories(test_image_reference PRIVATE ${CMAKE_SOURCE_DIR}/bench)
endif()
