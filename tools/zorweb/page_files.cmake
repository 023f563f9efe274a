# Makes the page zorweb serves at / fetch in as few requests as is clean:
# from LIST (the page's files, one a line: the path it is served at, its
# content type and the file, separated by '|'), it writes into OUT
#   index.html  the page at /, each of its stylesheets written into it, its
#               scripts made one (each must be a file of the list)
#   zorweb.js   those scripts, in the page's order
#   busy.html   the same page telling that every session is taken
#   assets.list LIST with / naming index.html, and the two new files: the
#               script at /zorweb.js, the busy page under the name
#               "busy-page" (a name that is no path, so never requested).
# Every file of LIST stays served at its own path as well.
file(STRINGS "${LIST}" entries)
set(list_text "")
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^([^|]+)\\|([^|]+)\\|(.+)$")
    message(FATAL_ERROR "bad asset line: ${entry}")
  endif()
  set("file_of_${CMAKE_MATCH_1}" "${CMAKE_MATCH_3}")
  if(CMAKE_MATCH_1 STREQUAL "/")
    set(page_type "${CMAKE_MATCH_2}")
  else()
    string(APPEND list_text "${entry}\n")
  endif()
endforeach()
if(NOT DEFINED "file_of_/")
  message(FATAL_ERROR "${LIST} has no page at /")
endif()
file(READ "${file_of_/}" page)

# Sets `path_var` to the path `tag` loads through its `attribute` (href,
# src) and `text_var` to that file, without the line naming its source map
# (the maps are not served).
function(loaded_file tag attribute path_var text_var)
  string(REGEX REPLACE ".*${attribute}=\"(/[^\"]*)\".*" "\\1" path "${tag}")
  if(NOT DEFINED "file_of_${path}")
    message(FATAL_ERROR "the page at / loads ${path}, which is not among the files of ${LIST}")
  endif()
  file(READ "${file_of_${path}}" text)
  string(REGEX REPLACE "\n(//|/\\*)# sourceMappingURL=[^\n]*" "" text "${text}")
  set(${path_var} "${path}" PARENT_SCOPE)
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# Stylesheets: <link rel="stylesheet" href="/x.css"> becomes <style>...</style>.
string(REGEX MATCHALL "<link rel=\"stylesheet\" href=\"/[^\"]*\">" links "${page}")
foreach(link IN LISTS links)
  loaded_file("${link}" href path css)
  string(REPLACE "${link}" "<style>\n${css}</style>" page "${page}")
endforeach()

# Scripts: every <script src="/x.js"></script>, one after the other in one
# file, loaded where the first of them was.
string(REGEX MATCHALL "<script src=\"/[^\"]*\"></script>" scripts "${page}")
set(bundle "")
set(first TRUE)
foreach(script IN LISTS scripts)
  loaded_file("${script}" src path js)
  string(APPEND bundle "// ${path}\n${js}\n;\n")
  if(first)
    string(REPLACE "${script}" "<script src=\"/zorweb.js\"></script>" page "${page}")
    set(first FALSE)
  else()
    string(REPLACE "${script}\n" "" page "${page}")
    string(REPLACE "${script}" "" page "${page}")
  endif()
endforeach()
if(first)
  message(FATAL_ERROR "the page at / loads no script of ${LIST}")
endif()

set(ready_marker "data-busy=\"0\"")
string(FIND "${page}" "${ready_marker}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the page at / has no ${ready_marker}")
endif()
string(REPLACE "${ready_marker}" "data-busy=\"1\"" busy "${page}")

set(content_index.html "${page}")
set(content_busy.html "${busy}")
set(content_zorweb.js "${bundle}")
set(content_assets.list "/|${page_type}|${OUT}/index.html
${list_text}/zorweb.js|text/javascript; charset=utf-8|${OUT}/zorweb.js
busy-page|${page_type}|${OUT}/busy.html
")
file(MAKE_DIRECTORY "${OUT}")
foreach(name index.html busy.html zorweb.js assets.list)
  file(WRITE "${OUT}/${name}.tmp" "${content_${name}}")
  file(RENAME "${OUT}/${name}.tmp" "${OUT}/${name}")
endforeach()
