# The sample tickets and the Unicode block pages, each driven with a memory port as the
# printer.
tessuro_add_qtest(test_app_standard_tickets
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_standard_tickets.cpp TIMEOUT 90)
tessuro_add_qtest(test_app_page_label_tickets
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_page_label_tickets.cpp TIMEOUT 90)
tessuro_add_qtest(test_app_unicode_pages
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_unicode_pages.cpp TIMEOUT 120)
