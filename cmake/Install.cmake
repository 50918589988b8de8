# What `cmake --install` puts beside the programs: the manual pages, the bash
# and zsh completions, and the documentation with the licence and changelog.
include(GNUInstallDirs)

set(DZ_BASH_COMPLETION_DIR "${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
    CACHE STRING "Where the bash completions go (relative to the prefix, or absolute)")
set(DZ_ZSH_COMPLETION_DIR "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions"
    CACHE STRING "Where the zsh completion goes (relative to the prefix, or absolute)")

find_program(DZ_GZIP gzip REQUIRED)

# Compressed as Debian installs them: gzip -9, without name and time, so that
# two builds give the same bytes.
function(dz_gzip_copy source name out)
  set(plain ${CMAKE_BINARY_DIR}/installed/${name})
  configure_file(${source} ${plain} @ONLY)
  add_custom_command(OUTPUT ${plain}.gz
    COMMAND ${DZ_GZIP} -9nkf ${plain}
    DEPENDS ${plain} VERBATIM)
  set(${out} ${plain}.gz PARENT_SCOPE)
endfunction()

set(DZ_MAN_PAGES dxf2zrg zrg)
if(TARGET dxf_zrg)
  list(APPEND DZ_MAN_PAGES dxf_zrg)
endif()
set(DZ_INSTALLED_DOCS)
foreach(page ${DZ_MAN_PAGES})
  dz_gzip_copy(${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${page}.1 gz)
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND DZ_INSTALLED_DOCS ${gz})
endforeach()

# The Debian changelog of the package, generated from the project's version;
# the project's own changelog goes beside it.
string(TIMESTAMP DZ_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(DZ_PACKAGE_MAINTAINER "dxf2zrg developers <dxf2zrg@example.org>"
    CACHE STRING "Maintainer named by the package and its changelog")
dz_gzip_copy(${PROJECT_SOURCE_DIR}/cmake/changelog.in changelog changelog_debian)
list(APPEND DZ_INSTALLED_DOCS ${changelog_debian})
dz_gzip_copy(${PROJECT_SOURCE_DIR}/CHANGELOG.md CHANGELOG.md changelog_md)
list(APPEND DZ_INSTALLED_DOCS ${changelog_md})
add_custom_target(dz_installed_docs ALL DEPENDS ${DZ_INSTALLED_DOCS})

install(FILES ${changelog_debian} ${changelog_md} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/messages.md
              ${PROJECT_SOURCE_DIR}/docs/entities.md ${PROJECT_SOURCE_DIR}/docs/desktop.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(DZ_COMPLETED dxf2zrg zrg)
if(TARGET dxf_zrg)
  list(APPEND DZ_COMPLETED dxf_zrg)
endif()
foreach(program ${DZ_COMPLETED})
  install(FILES ${PROJECT_SOURCE_DIR}/tools/completions/dxf2zrg.bash
          DESTINATION ${DZ_BASH_COMPLETION_DIR} RENAME ${program})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/tools/completions/_dxf2zrg DESTINATION ${DZ_ZSH_COMPLETION_DIR})
