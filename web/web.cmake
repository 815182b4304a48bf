# The page's game (./dev web): the desktop layer on SDL2 built for wasm and WebGL 2, with the content
# files preloaded into the virtual file system at /data and the fonts at their desktop paths.
file(GLOB_RECURSE ZV_DESKTOP_SRC CONFIGURE_DEPENDS src/desktop/*.cpp)
file(GLOB ZV_DESKTOP_MODEL_SRC CONFIGURE_DEPENDS src/desktop/model/*.cpp)
list(FILTER ZV_DESKTOP_SRC EXCLUDE REGEX ".*/desktop/model/.*")
add_library(zv_desktop_model STATIC ${ZV_DESKTOP_MODEL_SRC})
target_link_libraries(zv_desktop_model PUBLIC zv_platform)
target_include_directories(zv_desktop_model PRIVATE "${ZV_WEB_DEPS}/include")

# web_main.cpp holds the browser's main and loop; src/app/main.cpp is the desktop's.
add_executable(zorvanta ${ZV_DESKTOP_SRC})
target_link_libraries(zorvanta PRIVATE zv_app zv_desktop_model zv_web_sdl2)
target_compile_definitions(zorvanta PRIVATE ZV_HAVE_DESKTOP=1)
set(ZV_FONTS /usr/share/fonts/truetype/dejavu)
target_link_options(zorvanta PRIVATE
  $<$<CONFIG:Release>:-O2>
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB
  # SDL2's browser audio and callbacks use these from Emscripten's own JavaScript library.
  # (in a file: their names start with a dollar sign, which the shell would eat)
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/sdl2-js-funcs.json
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString,FS
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/data"
  "SHELL:--preload-file ${ZV_FONTS}/DejaVuSans-Bold.ttf@${ZV_FONTS}/DejaVuSans-Bold.ttf"
  "SHELL:--preload-file ${ZV_FONTS}/DejaVuSans.ttf@${ZV_FONTS}/DejaVuSans.ttf")
set_property(TARGET zorvanta APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/data)

# The page beside the game (web/pack.js, after every link and whenever the page's sources change): the
# game's files under hashed names, index.html, the icons drawn from web/icon.svg, the manifest and the
# service worker with the list of everything it caches.
find_program(ZV_NODE node REQUIRED)
set(ZV_PAGE_SOURCES index.html sw.js render_scale.js icon.svg pack.js)
list(TRANSFORM ZV_PAGE_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/web/)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/sw.js ${CMAKE_BINARY_DIR}/files.json
    ${CMAKE_BINARY_DIR}/manifest.webmanifest
  COMMAND ${ZV_NODE} ${CMAKE_SOURCE_DIR}/web/pack.js ${CMAKE_SOURCE_DIR}/web ${CMAKE_BINARY_DIR}
  DEPENDS zorvanta ${ZV_PAGE_SOURCES}
  COMMENT "Packing the page (hashed files, icons, manifest, service worker)")
add_custom_target(zv_web_page ALL DEPENDS ${CMAKE_BINARY_DIR}/index.html)
