# playwright-core, which drives Debian's Chromium (no browser is downloaded),
# installed by npm ci from tests/browser/package-lock.json into
# ZOR_BROWSER_MODULES_DIR, for the browser tests and the offline page's
# benchmarks: the target zorbrowser_modules. Either may ask for it first;
# the other then finds it made.
set(ZOR_BROWSER_MODULES_DIR ${CMAKE_BINARY_DIR}/browser-modules/node_modules)
function(zor_browser_modules)
  if(TARGET zorbrowser_modules)
    return()
  endif()
  set(source ${CMAKE_SOURCE_DIR}/tests/browser)
  get_filename_component(dir ${ZOR_BROWSER_MODULES_DIR} DIRECTORY)
  add_custom_command(OUTPUT ${ZOR_BROWSER_MODULES_DIR}/.package-lock.json
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${source}/package.json ${source}/package-lock.json ${dir}
    COMMAND ${NPM_PROGRAM} ci --no-audit --no-fund --prefix ${dir}
    DEPENDS ${source}/package.json ${source}/package-lock.json VERBATIM)
  add_custom_target(zorbrowser_modules ALL DEPENDS ${ZOR_BROWSER_MODULES_DIR}/.package-lock.json)
endfunction()
