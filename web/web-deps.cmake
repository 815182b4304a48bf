# The browser build's libraries, made by web/build-deps.sh into build/web-deps/prefix. They take the
# names the native build gets from find_package, so the game's targets read the same for both.
set(ZV_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Where web/build-deps.sh installed")
foreach(lib SDL2 box2d sqlite3)
  if(NOT EXISTS "${ZV_WEB_DEPS}/lib/lib${lib}.a")
    message(FATAL_ERROR "${ZV_WEB_DEPS}/lib/lib${lib}.a is missing: run ./dev web (it builds the libraries first)")
  endif()
endforeach()

# Fast enough for a phone, and small: -O2 for the code (the link optimises the same way, web/web.cmake).
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

# The content files (data/) are preloaded into the page's file system here (web/web.cmake).
set(ZV_CONTENT_DIR /data)

# What Emscripten 3.1.6's C++ library lacks: <coroutine> under its final name, floating-point charconv.
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/web/compat")
add_compile_options(-fcoroutines-ts -Wno-deprecated-experimental-coroutine -Wno-unknown-warning-option
  -Wno-dollar-in-identifier-extension "SHELL:-include ${CMAKE_SOURCE_DIR}/web/compat/charconv_float.h")

# C++ exceptions as wasm exceptions: a damaged file is reported, not an abort.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION "${ZV_WEB_DEPS}/lib/libsqlite3.a"
  INTERFACE_INCLUDE_DIRECTORIES "${ZV_WEB_DEPS}/include")
add_library(box2d::box2d STATIC IMPORTED)
set_target_properties(box2d::box2d PROPERTIES IMPORTED_LOCATION "${ZV_WEB_DEPS}/lib/libbox2d.a"
  INTERFACE_INCLUDE_DIRECTORIES "${ZV_WEB_DEPS}/include")
add_library(zv_web_sdl2 STATIC IMPORTED)
set_target_properties(zv_web_sdl2 PROPERTIES IMPORTED_LOCATION "${ZV_WEB_DEPS}/lib/libSDL2.a"
  INTERFACE_INCLUDE_DIRECTORIES "${ZV_WEB_DEPS}/include/SDL2")
# Header-only: the host's packages, through links to their own folders (web/build-deps.sh).
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ZV_WEB_DEPS}/include")
add_library(glm::glm INTERFACE IMPORTED)
set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ZV_WEB_DEPS}/include")
# No threads in the page (no shared memory without cross-origin isolation).
add_library(Threads::Threads INTERFACE IMPORTED)
