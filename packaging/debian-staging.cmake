# Run by CPack on the staged package tree before it is packed: what a Debian
# package carries beyond the install rules. Manual pages are compressed with
# gzip -9n (no name or time stamp, so the same page gives the same bytes),
# and the changelog the same way.
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${usr}/share/doc/${CPACK_PACKAGE_NAME})

find_program(GZIP gzip REQUIRED)
find_program(STRIP strip REQUIRED)

# The programs lose their symbols and the sections nothing reads at run time.
file(GLOB programs ${usr}/bin/*)
foreach(program ${programs})
  execute_process(COMMAND ${STRIP} --strip-unneeded --remove-section=.comment --remove-section=.note ${program}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip ${program}: ${failed}")
  endif()
endforeach()

function(zor_gzip_to source target)
  execute_process(COMMAND ${GZIP} -9nc ${source} OUTPUT_FILE ${target} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${source}: ${failed}")
  endif()
  file(CHMOD ${target} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

file(GLOB pages ${usr}/share/man/man*/*.[1-9])
foreach(page ${pages})
  zor_gzip_to(${page} ${page}.gz)
  file(REMOVE ${page})
endforeach()

# (file(INSTALL) would put DESTDIR, which CPack sets, in front of the paths.)
function(zor_copy_to source target)
  get_filename_component(folder ${target} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${source} ${target})
  file(CHMOD ${target} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

file(MAKE_DIRECTORY ${doc})
zor_gzip_to(${CPACK_ZOR_CHANGELOG} ${doc}/changelog.gz)
zor_copy_to(${CPACK_ZOR_COPYRIGHT} ${doc}/copyright)
foreach(unit ${CPACK_ZOR_UNITS})
  get_filename_component(name ${unit} NAME)
  zor_copy_to(${unit} ${usr}/lib/systemd/system/${name})
endforeach()
