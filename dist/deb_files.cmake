# Run by CPack on the Debian package's staged tree before it is packed:
# the programs stripped, of the compiler's notes too, as Debian strips
# them; the manual pages gzipped; the copyright file and the changelog
# beside the README; and lintian told why the programs are linked
# statically. gzip -9n stores no name and no time, so the same pages give
# the same bytes.
set(usr ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${usr}/share/doc/${CPACK_PACKAGE_NAME})

# file: copied into folder as name, 0644
function(copy_file file folder name)
  file(MAKE_DIRECTORY ${folder})
  configure_file(${file} ${folder}/${name} COPYONLY)
  file(CHMOD ${folder}/${name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

function(gzip_in_place file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${file} failed")
  endif()
endfunction()

foreach(program diskcarve diskweave)
  execute_process(COMMAND ${CPACK_DEB_STRIP} --remove-section=.comment --remove-section=.note
                          ${usr}/bin/${program} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CPACK_DEB_STRIP} ${usr}/bin/${program} failed")
  endif()
endforeach()

file(GLOB pages ${usr}/share/man/man1/*.1)
foreach(page IN LISTS pages)
  gzip_in_place(${page})
endforeach()

copy_file(${CPACK_DEB_FILES_DIR}/copyright ${doc} copyright)
copy_file(${CPACK_DEB_FILES_DIR}/changelog ${doc} changelog.Debian)
gzip_in_place(${doc}/changelog.Debian)
copy_file(${CPACK_DEB_FILES_DIR}/lintian-overrides ${usr}/share/lintian/overrides ${CPACK_PACKAGE_NAME})
