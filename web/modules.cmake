# The page's xterm.js and its canvas renderer, fetched from the npm registry
# once and pinned by web/package-lock.json, into the build folder; for
# zorweb's page and for the offline site.
# The browser build takes them from the native build's folder when it is
# named (ZOR_HOST_NPM_DIR, as make site does), rather than fetch them again.
find_program(NPM_PROGRAM npm REQUIRED)
set(ZOR_HOST_NPM_DIR "" CACHE PATH "A native build's web/ folder whose npm ci this build uses")
if(ZOR_HOST_NPM_DIR)
  set(ZORWEB_NPM_DIR ${ZOR_HOST_NPM_DIR})
else()
  set(ZORWEB_NPM_DIR ${CMAKE_BINARY_DIR}/web)
endif()
set(ZORWEB_XTERM ${ZORWEB_NPM_DIR}/node_modules/@xterm/xterm)
set(ZORWEB_CANVAS ${ZORWEB_NPM_DIR}/node_modules/@xterm/addon-canvas)
if(NOT ZOR_HOST_NPM_DIR)
  add_custom_command(OUTPUT ${ZORWEB_NPM_DIR}/npm-ci.stamp
    BYPRODUCTS ${ZORWEB_XTERM}/lib/xterm.js ${ZORWEB_XTERM}/css/xterm.css ${ZORWEB_CANVAS}/lib/addon-canvas.js
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZORWEB_NPM_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/package.json ${CMAKE_SOURCE_DIR}/web/package-lock.json
            ${ZORWEB_NPM_DIR}
    COMMAND ${NPM_PROGRAM} ci --no-audit --no-fund --ignore-scripts --prefer-offline --loglevel=error
    COMMAND ${CMAKE_COMMAND} -E touch ${ZORWEB_NPM_DIR}/npm-ci.stamp
    WORKING_DIRECTORY ${ZORWEB_NPM_DIR}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/package.json ${CMAKE_SOURCE_DIR}/web/package-lock.json VERBATIM)
endif()
