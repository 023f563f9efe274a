# playwright-core, which drives Debian's Chromium (no browser is downloaded),
# installed by npm ci from tests/browser/package-lock.json into DIR, for the
# browser tests and the offline page's benchmarks: the target
# zorbrowser_modules, and DIR/node_modules.
function(zor_browser_modules dir)
  set(source ${CMAKE_SOURCE_DIR}/tests/browser)
  add_custom_command(OUTPUT ${dir}/node_modules/.package-lock.json
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${source}/package.json ${source}/package-lock.json ${dir}
    COMMAND ${NPM_PROGRAM} ci --no-audit --no-fund --prefix ${dir}
    DEPENDS ${source}/package.json ${source}/package-lock.json VERBATIM)
  add_custom_target(zorbrowser_modules ALL DEPENDS ${dir}/node_modules/.package-lock.json)
endfunction()
