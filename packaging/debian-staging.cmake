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

file(MAKE_DIRECTORY ${doc})
zor_gzip_to(${CPACK_ZOR_CHANGELOG} ${doc}/changelog.gz)
file(COPY_FILE ${CPACK_ZOR_COPYRIGHT} ${doc}/copyright)
file(CHMOD ${doc}/copyright PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

foreach(unit ${CPACK_ZOR_UNITS})
  file(INSTALL ${unit} DESTINATION ${usr}/lib/systemd/system
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
