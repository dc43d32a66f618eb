# Manual pages written by help2man from each program's own --help, so that a page says what the program does
# today; what --help has no room for (files, environment, examples) comes from an include file beside the
# program. Gzipped, as Debian keeps manual pages.
include(GNUInstallDirs)
find_program(PELLANDRY_HELP2MAN NAMES help2man REQUIRED)
find_program(PELLANDRY_GZIP NAMES gzip REQUIRED)

# pellandry_manual_page(TARGET SECTION N SUMMARY "..." INCLUDE file.h2m COMPONENT c [SUBCOMMANDS])
# help2man reads one --help; for a program with SUBCOMMANDS it reads a short script that prints the
# program's --help and then that of each subcommand its --help lists, under a heading of its own, so a new
# subcommand is in the page without anyone listing it here.
function(pellandry_manual_page target)
  cmake_parse_arguments(ARG "SUBCOMMANDS" "SECTION;SUMMARY;INCLUDE;COMPONENT" "" ${ARGN})
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/man)
  # Named as the program: help2man takes the page's name from the file it runs.
  set(help ${folder}/help/${target})
  set(program "\"$<TARGET_FILE:${target}>\"")
  set(script "#!/bin/sh\nset -e\n${program} --help\n")
  if(ARG_SUBCOMMANDS)
    string(APPEND script "for subcommand in $(${program} --help | sed -n '/^Subcommands:/,/^$/s/^  \\([a-z][a-z-]*\\) .*/\\1/p'); do\n"
                         "  echo\n  echo \"${target} $subcommand:\"\n"
                         "  ${program} \"$subcommand\" --help | sed -e 1p -e 1,2d\n"
                         "done\n")
  endif()
  file(GENERATE OUTPUT ${help} CONTENT "${script}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(page ${folder}/${target}.${ARG_SECTION})
  add_custom_command(OUTPUT ${page}.gz
                     COMMAND ${PELLANDRY_HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
                             --section=${ARG_SECTION} --name=${ARG_SUMMARY} --include=${ARG_INCLUDE}
                             --output=${page} ${help}
                     COMMAND ${PELLANDRY_GZIP} -9 -n -f ${page}
                     DEPENDS ${target} ${ARG_INCLUDE} ${help}
                     COMMENT "Writing the manual page of ${target}"
                     VERBATIM)
  add_custom_target(${target}-manual-page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${ARG_SECTION} COMPONENT ${ARG_COMPONENT})
endfunction()
