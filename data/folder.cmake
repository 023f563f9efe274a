# The ready-to-run data folder DIR: the shipped text files as they are, and
# the procedure file compiled from its readable source by ZORTOOL (a target
# or a program); the files made are listed in OUTPUTS.
function(zor_data_folder dir zortool outputs)
  file(GLOB texts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*.dat)
  set(made ${dir}/ZOR.dat)
  foreach(src ${texts})
    get_filename_component(name ${src} NAME)
    add_custom_command(OUTPUT ${dir}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${src} ${dir}/${name}
      DEPENDS ${src} VERBATIM)
    list(APPEND made ${dir}/${name})
  endforeach()
  add_custom_command(OUTPUT ${dir}/ZOR.dat
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${zortool} build ${CMAKE_SOURCE_DIR}/data/procedures.txt ${dir}/ZOR.dat
    DEPENDS ${zortool} ${CMAKE_SOURCE_DIR}/data/procedures.txt VERBATIM)
  set(${outputs} ${made} PARENT_SCOPE)
endfunction()
