# Third-party libraries, found once and exposed as Velq:: targets.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network PrintSupport Qml Test DBus WebEngineWidgets WebChannel Svg)
find_package(PkgConfig REQUIRED)

function(velq_pkg target)
    pkg_check_modules(${target} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
    add_library(Velq::${target} ALIAS PkgConfig::${target})
endfunction()

velq_pkg(cryptopp libcrypto++)
velq_pkg(pq libpq)
velq_pkg(mariadb libmariadb)
velq_pkg(sqlite3 sqlite3)
velq_pkg(odbc odbc)
velq_pkg(ssh libssh)
velq_pkg(xlsxwriter xlsxwriter)
velq_pkg(zip libzip)
velq_pkg(icu icu-uc icu-i18n)
velq_pkg(zlib zlib)
velq_pkg(jpeg libjpeg)

# No pkg-config files for these two: find library and headers directly.
function(velq_find_plain target lib header hint)
    find_library(${target}_LIBRARY NAMES ${lib} REQUIRED)
    find_path(${target}_INCLUDE_DIR NAMES ${header} HINTS ${hint} REQUIRED)
    add_library(Velq::${target} UNKNOWN IMPORTED GLOBAL)
    set_target_properties(Velq::${target} PROPERTIES
        IMPORTED_LOCATION ${${target}_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${${target}_INCLUDE_DIR})
endfunction()
velq_find_plain(fbclient fbclient ibase.h /usr/include/firebird)
velq_find_plain(qscintilla qscintilla2_qt6 Qsci/qsciscintilla.h /usr/include/x86_64-linux-gnu/qt6)
set_property(TARGET Velq::qscintilla PROPERTY INTERFACE_LINK_LIBRARIES Qt6::Widgets Qt6::PrintSupport)
