# Every outside library the project links, found once and exposed as imported targets.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(wxWidgets REQUIRED COMPONENTS webview propgrid ribbon aui html adv xml core base)

# wxWidgets as one interface target so that only the folders that draw windows see its flags.
add_library(orv_wx INTERFACE)
target_include_directories(orv_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(orv_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(orv_wx INTERFACE ${wxWidgets_CXX_FLAGS})
# The browser library is left out: it loads the whole web engine with it, so the program loads
# it when it first makes a browser (platform/ui/WebEngine.cpp, by its file name below). Tests
# that look at browsers link it through orv_wx_webview.
set(_orv_wx_libs ${wxWidgets_LIBRARIES})
list(FILTER _orv_wx_libs EXCLUDE REGEX "webview")
target_link_libraries(orv_wx INTERFACE ${_orv_wx_libs})
set(_orv_wx_webview ${wxWidgets_LIBRARIES})
list(FILTER _orv_wx_webview INCLUDE REGEX "webview")
add_library(orv_wx_webview INTERFACE)
target_link_libraries(orv_wx_webview INTERFACE orv_wx ${_orv_wx_webview})
# Under UndefinedBehaviorSanitizer every call on a browser checks its dynamic type, which needs
# the browser type's type information from that library at link time: the sanitized build
# links it to everything (loading it late saves memory only, which that build does not judge).
if(ORV_SANITIZE)
  target_link_libraries(orv_wx INTERFACE ${_orv_wx_webview})
endif()
string(REGEX REPLACE "^-l" "" _orv_wx_webview_name "${_orv_wx_webview}")
find_library(ORV_WX_WEBVIEW_FILE NAMES ${_orv_wx_webview_name} HINTS ${wxWidgets_LIBRARY_DIRS}
  REQUIRED)
get_filename_component(ORV_WX_WEBVIEW_DIR ${ORV_WX_WEBVIEW_FILE} DIRECTORY)
execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${ORV_WX_WEBVIEW_FILE} OUTPUT_VARIABLE _orv_dump
  ERROR_QUIET)
if(_orv_dump MATCHES "SONAME +([^ \n]+)")
  set(ORV_WX_WEBVIEW_SONAME ${CMAKE_MATCH_1})
else()
  get_filename_component(ORV_WX_WEBVIEW_SONAME ${ORV_WX_WEBVIEW_FILE} NAME)
endif()
# The toolkit draws through cairo: the grids ask its clip which cells a paint really needs.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)

# RapidJSON, asio and websocketpp are header-only.
add_library(orv_rapidjson INTERFACE)
add_library(orv_websocket INTERFACE)
target_compile_definitions(orv_websocket INTERFACE ASIO_STANDALONE _WEBSOCKETPP_CPP11_STL_)
target_link_libraries(orv_websocket INTERFACE OpenSSL::SSL OpenSSL::Crypto Threads::Threads)

pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(FREEXL REQUIRED IMPORTED_TARGET freexl)
find_library(TINYXML_LIBRARY tinyxml REQUIRED)
add_library(orv_tinyxml INTERFACE)
target_link_libraries(orv_tinyxml INTERFACE ${TINYXML_LIBRARY})
target_compile_definitions(orv_tinyxml INTERFACE TIXML_USE_STL)

find_package(GTest REQUIRED)
find_package(benchmark QUIET)
include(GoogleTest)
