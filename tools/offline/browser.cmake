# The program built for web browsers (emscripten), and the offline site
# around it: the page of web/ with the program's .js and .wasm, the shipped
# data built in, a web app manifest, a service worker, and the same page as
# one self-contained HTML file. The floors are built as everywhere, without
# the terminal device and with the browser's own pieces (src/CMakeLists.txt).
# Configured with
#   emcmake cmake -S . -B DIR -DZOR_BROWSER=ON -DZOR_HOST_ZORTOOL=.../zortool
# (the catalogue is compiled by the zortool of a native build).
set(ZOR_HOST_ZORTOOL "" CACHE FILEPATH "zortool of a native build, which compiles the shipped catalogue")
set(ZOR_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the offline site is written")
set(ZOR_PAGE_PASSWORD_HASH "" CACHE STRING
  "ZORHELP_PASSWORD_HASH of the offline page (SHA-512 crypt); empty: the factory password")
if(NOT EXISTS "${ZOR_HOST_ZORTOOL}")
  message(FATAL_ERROR "ZOR_HOST_ZORTOOL must name the zortool of a native build (it compiles ZOR.dat)")
endif()
find_program(NODE_PROGRAM node REQUIRED)

# The shipped data as the program finds it in its folder: the text files as
# they are, the catalogue compiled from its source.
include(${CMAKE_SOURCE_DIR}/data/folder.cmake)
set(ZOR_SHIPPED_DIR ${CMAKE_BINARY_DIR}/shipped)
zor_data_folder(${ZOR_SHIPPED_DIR} ${ZOR_HOST_ZORTOOL} ZOR_SHIPPED_FILES)
add_custom_target(zorshipped DEPENDS ${ZOR_SHIPPED_FILES})

# The program (the target zorhelp, made with its sources beside the floors):
# its life cycle in the page and zortool check for the catalogues the page
# imports. Debian's emscripten finds its JavaScript modules (acorn) for the
# link only on this NODE_PATH.
target_include_directories(zorhelp PRIVATE ${CMAKE_SOURCE_DIR}/tools/zortool)
target_link_libraries(zorhelp PRIVATE zorshell)
add_dependencies(zorhelp zorshipped)
set_target_properties(zorhelp PROPERTIES CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
set(ZOR_PAGE_LIBRARY ${CMAKE_SOURCE_DIR}/src/device/browser_page.js)
target_link_options(zorhelp PRIVATE
  # The objects are compiled at -O2, which makes a smaller module than -O3
  # (CMakeLists.txt); the link optimises at -O3 whatever the build type:
  # there wasm-opt and the script's minifier make the module a little
  # smaller and the script 6 kB smaller than at -O2, the two together
  # smaller both gzipped and in Brotli.
  -O3
  # One module the page starts anew for each run of the program, on a
  # thread of its own (a worker), and runs main itself so that it knows when
  # main has returned.
  -sMODULARIZE=1 -sEXPORT_NAME=ZorHelpModule -sENVIRONMENT=web,worker -sDYNAMIC_EXECUTION=0
  -sALLOW_MEMORY_GROWTH=1
  # The key wait suspends the program and gives the page its event loop
  # back. The deepest screen (the procedure sheet's reference panels) needs
  # well under this; a stack too small would trap.
  -sASYNCIFY=1 -sASYNCIFY_IMPORTS=[zor_page_read] -sASYNCIFY_STACK_SIZE=65536
  --js-library ${ZOR_PAGE_LIBRARY}
  -lidbfs.js
  "-sEXPORTED_FUNCTIONS=[_main,_zor_check_catalogue,_malloc,_free]"
  "-sEXPORTED_RUNTIME_METHODS=[FS,ENV,ccall,getValue,UTF8ToString,addRunDependency,removeRunDependency]"
  --embed-file ${ZOR_SHIPPED_DIR}@/shipped)
set_target_properties(zorhelp PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LINK_DEPENDS "${ZOR_PAGE_LIBRARY};${ZOR_SHIPPED_FILES}")

# The site: the page of web/ around the program, written by build-site.mjs.
set(ZOR_SITE_PAGE_FILES
  ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/offline.html ${CMAKE_SOURCE_DIR}/web/page.js
  ${CMAKE_SOURCE_DIR}/web/offline.js ${CMAKE_SOURCE_DIR}/web/offline-boot.js ${CMAKE_SOURCE_DIR}/web/offline-storage.js
  ${CMAKE_SOURCE_DIR}/web/offline-worker.js ${CMAKE_SOURCE_DIR}/web/sw.js ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest
  ${CMAKE_SOURCE_DIR}/web/favicon.svg)
set(ZOR_SITE_OUTPUTS index.html zorhelp-offline.html sw.js config.js manifest.webmanifest page.js offline.js
  offline-boot.js offline-storage.js offline-worker.js favicon.svg xterm.js xterm.css addon-canvas.js zorhelp.js zorhelp.wasm)
# Each with its gzip copy beside it: every one is smaller gzipped.
list(TRANSFORM ZOR_SITE_OUTPUTS APPEND .gz OUTPUT_VARIABLE ZOR_SITE_GZIP_OUTPUTS)
list(APPEND ZOR_SITE_OUTPUTS ${ZOR_SITE_GZIP_OUTPUTS})
list(TRANSFORM ZOR_SITE_OUTPUTS PREPEND ${ZOR_SITE_DIR}/)
add_custom_command(OUTPUT ${ZOR_SITE_OUTPUTS}
  COMMAND ${NODE_PROGRAM} ${CMAKE_SOURCE_DIR}/tools/offline/build-site.mjs
    --web ${CMAKE_SOURCE_DIR}/web --xterm ${ZORWEB_XTERM} --canvas ${ZORWEB_CANVAS}
    --program ${CMAKE_BINARY_DIR} --out ${ZOR_SITE_DIR} --version ${PROJECT_VERSION}
    --password-hash "${ZOR_PAGE_PASSWORD_HASH}"
  DEPENDS zorhelp ${ZOR_SITE_PAGE_FILES} ${CMAKE_SOURCE_DIR}/tools/offline/build-site.mjs
    ${ZORWEB_NPM_DIR}/npm-ci.stamp
  VERBATIM)
add_custom_target(site ALL DEPENDS ${ZOR_SITE_OUTPUTS})
