# Installs the program as `lomir` with its desktop identity: launcher entry,
# AppStream metainfo, hicolor icons, and the resource folder the path
# commands resolve (<prefix>/share/lomir).
include(GNUInstallDirs)

set(LOMIR_APP_ID example.maker.lomir)
set(LOMIR_INSTALLED_NAME lomir)

install(PROGRAMS $<TARGET_FILE:app> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${LOMIR_INSTALLED_NAME})
# install(PROGRAMS) is not stripped by `--strip`; the renamed program is stripped here.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${LOMIR_INSTALLED_NAME}\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")

install(FILES packaging/${LOMIR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${LOMIR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The packaging icons, by the pixel size each holds.
foreach(icon IN ITEMS "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES icons/${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${LOMIR_APP_ID}.png)
endforeach()

# The resource folder holds the packaging icon files under their own names.
install(FILES icons/32x32.png icons/128x128.png icons/128x128@2x.png icons/icon.icns icons/icon.ico
        DESTINATION ${CMAKE_INSTALL_DATADIR}/${LOMIR_INSTALLED_NAME}/icons)

install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian wants the changelog and the manual page compressed, reproducibly.
foreach(doc IN ITEMS "changelog;${CMAKE_INSTALL_DOCDIR}/changelog.gz"
                     "${LOMIR_INSTALLED_NAME}.1;${CMAKE_INSTALL_MANDIR}/man1/${LOMIR_INSTALLED_NAME}.1.gz")
  list(GET doc 0 source)
  list(GET doc 1 target)
  install(CODE "
    set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${target}\")
    get_filename_component(folder \"\${target}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${folder}\")
    message(STATUS \"Installing: \${target}\")
    execute_process(COMMAND gzip -9nc \"${CMAKE_SOURCE_DIR}/packaging/${source}\"
                    OUTPUT_FILE \"\${target}\" COMMAND_ERROR_IS_FATAL ANY)")
endforeach()
