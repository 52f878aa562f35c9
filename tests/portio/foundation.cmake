tessuro_add_gtest(test_ybio SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ybio.cpp
                  LIBS portio TIMEOUT 60)
tessuro_add_gtest(test_strings SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_strings.cpp
                  LIBS portio TIMEOUT 30 THREAD)
# A program whose environment names a locale that is not installed (until a folder of its
# own, LOCPATH, has it).
tessuro_add_gtest(test_strings_missing_locale
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_strings_missing_locale.cpp
                  LIBS portio TIMEOUT 30
                  ENV LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan_locpath.supp)
tessuro_add_gtest(test_memory_file_ports SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_memory_file_ports.cpp
                  LIBS portio TIMEOUT 30)
# A program that runs with no locale in its environment (it removes LANG, LANGUAGE and the
# LC_* variables before its tests), as under a service, cron or a container.
tessuro_add_gtest(test_strings_c_locale
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_strings_c_locale.cpp
                  LIBS printer TIMEOUT 30)
# A program whose locale comes from a folder of its own (LOCPATH), removed while it runs.
tessuro_add_gtest(test_strings_locale_kept
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_strings_locale_kept.cpp
                  LIBS portio TIMEOUT 30
                  ENV LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan_locpath.supp)
# A program whose first conversion runs out of memory, in a child process for each try; the
# C library's allocations fail too. Some two hundred children take 17 s on a busy machine.
tessuro_add_gtest(test_strings_out_of_memory
                  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_strings_out_of_memory.cpp
                  LIBS portio ${CMAKE_DL_LIBS} TIMEOUT 120)
