# The print tabs: text, barcode, QR code, image, user character and label barcode.
tessuro_add_qtest(test_app_print_tabs SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_print_tabs.cpp
                  TIMEOUT 90)
tessuro_add_qtest(test_app_image_tabs SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_image_tabs.cpp
                  TIMEOUT 90)
tessuro_add_qtest(test_app_label_barcode SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_label_barcode.cpp
                  TIMEOUT 90)
