# Installation (FHS, through GNUInstallDirs) and the Debian package (CPack).
# Included before the sources, so that their install() lines and compile
# definitions see the names below; qv_install_package() at the end of the
# top-level file adds the files around the programs and the package itself.
include_guard(GLOBAL)
include(GNUInstallDirs)

# One name for the menu entry, the AppStream id and the icon.
set(QV_APP_ID org.quorvant.Accounts)
set(QV_PACKAGE_NAME quorvant-accounts)
# The date of the release project(VERSION) names: raise the two together.
set(QV_RELEASE_DATE 2026-12-15)
set(QV_MAINTAINER "Quorvant Accounts maintainers <accounts@quorvant.example>")
set(QV_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QV_PACKAGE_NAME})
# package.sh builds with this on: every generated file must then be made, so
# a missing tool fails the configuration instead of leaving a file out.
option(QV_PACKAGING "Require the tools that make the icons and manual pages" OFF)
set(_qv_tool_required "")
if(QV_PACKAGING)
  set(_qv_tool_required REQUIRED)
endif()
find_program(QV_RSVG_CONVERT rsvg-convert ${_qv_tool_required})
find_program(QV_HELP2MAN help2man ${_qv_tool_required})
find_program(QV_GZIP gzip REQUIRED)

set(_qv_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(_qv_generated ${PROJECT_BINARY_DIR}/packaging)

# A manual page made by help2man from the program's --help and --version,
# gzipped as Debian keeps them.
function(_qv_man_page target name)
  set(page ${_qv_generated}/${target}.1)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${QV_HELP2MAN} --no-info --name=${name}
            --include=${_qv_packaging}/${target}.h2m --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${QV_GZIP} -n -9 -f ${page}
    DEPENDS ${target} ${_qv_packaging}/${target}.h2m
    COMMENT "Writing the manual page of ${target}")
  add_custom_target(${target}_man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

function(qv_install_package)
  file(MAKE_DIRECTORY ${_qv_generated})
  install(FILES ${_qv_packaging}/copyright ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${QV_DOC_DIR})
  file(GLOB _docs ${PROJECT_SOURCE_DIR}/docs/*.md)
  install(FILES ${_docs} DESTINATION ${QV_DOC_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/data/demo-organisation.qvp DESTINATION ${QV_DOC_DIR}/examples)
  execute_process(COMMAND date -u -R -d "${QV_RELEASE_DATE} 12:00" OUTPUT_VARIABLE QV_RELEASE_DATE_RFC2822
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  configure_file(${_qv_packaging}/changelog.in ${_qv_generated}/changelog @ONLY)
  add_custom_command(OUTPUT ${_qv_generated}/changelog.gz
                     COMMAND ${QV_GZIP} -n -9 -c ${_qv_generated}/changelog > ${_qv_generated}/changelog.gz
                     DEPENDS ${_qv_generated}/changelog)
  add_custom_target(qv_changelog ALL DEPENDS ${_qv_generated}/changelog.gz)
  install(FILES ${_qv_generated}/changelog.gz DESTINATION ${QV_DOC_DIR})

  if(TARGET quorvant-cli)
    set(_completion ${_qv_generated}/quorvant-cli.bash)
    add_custom_command(
      OUTPUT ${_completion}
      COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:quorvant-cli> -DTEMPLATE=${_qv_packaging}/quorvant-cli.bash.in
              -DOUTPUT=${_completion} -P ${_qv_packaging}/cli-completion.cmake
      DEPENDS quorvant-cli ${_qv_packaging}/quorvant-cli.bash.in ${_qv_packaging}/cli-completion.cmake
      COMMENT "Writing the bash completion of quorvant-cli")
    add_custom_target(quorvant-cli_completion ALL DEPENDS ${_completion})
    install(FILES ${_completion} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
            RENAME quorvant-cli)
    if(QV_HELP2MAN)
      _qv_man_page(quorvant-cli "run the operations of Quorvant Accounts from a shell")
    endif()
  endif()

  if(TARGET quorvant-accounts)
    if(QV_HELP2MAN)
      _qv_man_page(quorvant-accounts "general-ledger accounting per organisation, office and year")
    endif()
    install(FILES ${_qv_packaging}/${QV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
    configure_file(${_qv_packaging}/${QV_APP_ID}.metainfo.xml.in ${_qv_generated}/${QV_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${_qv_generated}/${QV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
    set(_icons ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
    install(FILES ${_qv_packaging}/${QV_APP_ID}.svg DESTINATION ${_icons}/scalable/apps)
    file(GLOB _help_pages ${PROJECT_SOURCE_DIR}/src/desktop/help/*.html)
    install(FILES ${_help_pages} DESTINATION ${QV_DOC_DIR}/help)
    if(QV_RSVG_CONVERT)
      set(_pngs "")
      foreach(size 16 24 32 48 64 128 256)
        set(png ${_qv_generated}/icons/${size}/${QV_APP_ID}.png)
        add_custom_command(OUTPUT ${png}
                           COMMAND ${CMAKE_COMMAND} -E make_directory ${_qv_generated}/icons/${size}
                           COMMAND ${QV_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${_qv_packaging}/${QV_APP_ID}.svg
                           DEPENDS ${_qv_packaging}/${QV_APP_ID}.svg)
        list(APPEND _pngs ${png})
        install(FILES ${png} DESTINATION ${_icons}/${size}x${size}/apps)
      endforeach()
      add_custom_target(qv_icons ALL DEPENDS ${_pngs})
    endif()
  endif()
  _qv_cpack()
endfunction()

function(_qv_cpack)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME ${QV_PACKAGE_NAME})
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR Quorvant)
  set(CPACK_PACKAGE_CONTACT "${QV_MAINTAINER}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "general-ledger accounting per organisation, office and year")
  # Wrapped as the control file wants it; an empty line separates paragraphs.
  string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
         "Quorvant Accounts keeps the books of organisations that account per office"
         "and per year: vouchers in the native and up to twenty foreign currencies,"
         "a chart of accounts in a tree of groups, debtors and creditors, a department"
         "and up to three free dimensions, budgets, monthly balances, month locks, the"
         "year-end carry-forward, backups, transfers between offices and the reports"
         "of the general ledger."
         ""
         "The desktop program quorvant-accounts works on an embedded database or shares"
         "a PostgreSQL server on the network; quorvant-cli runs the same operations"
         "from a shell, with the same login and rights.")
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The TCP-IP mode runs this computer's PostgreSQL server (initdb, pg_ctl).
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS postgresql)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
  set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR})
  include(CPack)
endfunction()
