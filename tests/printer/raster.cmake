tessuro_add_gtest(test_raster SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_raster.cpp
                  ${CMAKE_CURRENT_LIST_DIR}/JbigDecode.cpp LIBS printer Tessuro::jbig TIMEOUT 120)
