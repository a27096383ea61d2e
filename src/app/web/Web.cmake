# The web page, included from src/CMakeLists.txt when TARNWELL_WEB is on.
# The SDL libraries come from TARNWELL_WEB_PREFIX (scripts/build-web builds
# them) and are linked by their full paths: emscripten reads -lSDL2_mixer
# and the like as a request for its own downloadable ports.
set(TARNWELL_WEB_PREFIX "" CACHE PATH "Where scripts/build-web installed the wasm libraries")
if(NOT TARNWELL_WEB_PREFIX)
  message(FATAL_ERROR "TARNWELL_WEB needs TARNWELL_WEB_PREFIX; use scripts/build-web")
endif()
set(TARNWELL_WEB_FONT "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf" CACHE FILEPATH
    "The font packed with the page")

set(web_libs)
foreach(lib SDL2_mixer SDL2_ttf SDL2_image freetype SDL2)
  set(path ${TARNWELL_WEB_PREFIX}/lib/lib${lib}.a)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "missing ${path}; run scripts/build-web")
  endif()
  list(APPEND web_libs ${path})
endforeach()

add_library(tarnwell_sdl STATIC
  platform/sdl/AppServices.cpp
  platform/sdl/DrawMath.cpp
  platform/sdl/SdlRenderer.cpp
  platform/sdl/SdlPictures.cpp
  platform/sdl/WorkerPool.cpp
  platform/sdl/SdlServices.cpp
  platform/sdl/SdlFrontend.cpp
  platform/sdl/SdlKeys.cpp
  platform/sdl/WebPlatform.cpp
)
target_include_directories(tarnwell_sdl SYSTEM PUBLIC ${TARNWELL_WEB_PREFIX}/include/SDL2 ${TARNWELL_WEB_PREFIX}/include)
target_link_libraries(tarnwell_sdl PUBLIC tarnwell_platform ${web_libs})

# JavaScript written inline (EM_ASM) names its arguments $0, $1...
set_source_files_properties(platform/WebHttp.cpp platform/sdl/WebPlatform.cpp app/web_main.cpp
  PROPERTIES COMPILE_OPTIONS -Wno-dollar-in-identifier-extension)

# The words for screen readers are built a few times a second at most:
# the smallest code there is worth more than the fastest.
set_source_files_properties(ui/ScreenMirror.cpp play/BoardWords.cpp play/MirrorFeed.cpp
  PROPERTIES COMPILE_OPTIONS -Oz)

add_executable(tarnwell_web
  app/web_main.cpp
  app/Scenes.cpp
)
# The script, its wasm and the packed assets; scripts/build-web writes the
# page around them (shell.html) and the service worker.
set_target_properties(tarnwell_web PROPERTIES OUTPUT_NAME index SUFFIX .js)
target_link_libraries(tarnwell_web PRIVATE tarnwell_sdl tarnwell_play tarnwell_screens tarnwell_updates
  tarnwell_board tarnwell_data)

set(web_dir ${CMAKE_CURRENT_SOURCE_DIR}/app/web)
target_link_options(tarnwell_web PRIVATE
  # Only a browser page runs it: no code for node or workers.
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sFETCH=1
  -lidbfs.js
  # SDL's audio and timers call these from JavaScript. Named in a file:
  # their leading $ does not survive CMake's and ninja's quoting.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web_dir}/library_funcs.json
  "-sEXPORTED_RUNTIME_METHODS=['ccall','cwrap','UTF8ToString']"
  "SHELL:--pre-js ${web_dir}/pre.js"
  # The assets as one packed file, and the font where the renderer looks
  # for it beside them. The sound clips are not in it: the page fetches
  # them after the first frame (scripts/build-web serves them beside it).
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${TARNWELL_WEB_FONT}@/assets/fonts/Comfortaa-Bold.ttf"
  "SHELL:--exclude-file *README.md"
  "SHELL:--exclude-file *.wav"
)
set_property(TARGET tarnwell_web APPEND PROPERTY LINK_DEPENDS ${web_dir}/pre.js)

# The home-screen icons and the favicon, drawn by the project's own script;
# redrawn only when it changes.
set(web_icons icon.svg icon-192.png icon-512.png icon-maskable-512.png)
list(TRANSFORM web_icons PREPEND ${CMAKE_CURRENT_BINARY_DIR}/icons/ OUTPUT_VARIABLE web_icon_files)
add_custom_command(OUTPUT ${web_icon_files}
  COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/make-icons ${CMAKE_CURRENT_BINARY_DIR}/icons
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make-icons
  COMMENT "Drawing the web app's icons")
add_custom_target(tarnwell_web_icons ALL DEPENDS ${web_icon_files})
