# Every library the system links comes from a Debian package listed in scripts/deps.txt.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)

find_path(JBIG_INCLUDE_DIR jbig85.h REQUIRED)
find_library(JBIG_LIBRARY jbig REQUIRED)
add_library(Tessuro::jbig UNKNOWN IMPORTED)
set_target_properties(Tessuro::jbig PROPERTIES IMPORTED_LOCATION ${JBIG_LIBRARY}
                                               INTERFACE_INCLUDE_DIRECTORIES ${JBIG_INCLUDE_DIR})

find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
find_library(ZINT_LIBRARY zint REQUIRED)
add_library(Tessuro::zint UNKNOWN IMPORTED)
set_target_properties(Tessuro::zint PROPERTIES IMPORTED_LOCATION ${ZINT_LIBRARY}
                                               INTERFACE_INCLUDE_DIRECTORIES ${ZINT_INCLUDE_DIR})

find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
find_library(CUPS_LIBRARY cups REQUIRED)
add_library(Tessuro::cups UNKNOWN IMPORTED)
set_target_properties(Tessuro::cups PROPERTIES IMPORTED_LOCATION ${CUPS_LIBRARY}
                                               INTERFACE_INCLUDE_DIRECTORIES ${CUPS_INCLUDE_DIR})

if(TESSURO_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
if(TESSURO_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
if(TESSURO_BUILD_APP)
    find_package(Qt5 REQUIRED COMPONENTS Core Gui Widgets Test LinguistTools)
endif()
