# Manual pages quillane(1) and quillane-calc(1), written by help2man from the
# programs' own --help and --version at build time, with include files in man/
# for the sections --help lacks. quillane-calc's page gets one subsection for
# every subcommand its --help names, from that subcommand's --help.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)
set(man_source ${CMAKE_CURRENT_SOURCE_DIR}/man)
set(man_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${man_dir})

add_custom_command(
    OUTPUT ${man_dir}/quillane.1.gz
    COMMAND ${man_source}/manpage.sh ${man_dir}/quillane.1.gz $<TARGET_FILE:quillane>
            "multiple-feedback bandpass filter calculator" ${man_source}/quillane.h2m
    DEPENDS quillane ${man_source}/manpage.sh ${man_source}/quillane.h2m
    COMMENT "Writing the manual page quillane(1)"
    VERBATIM)
add_custom_command(
    OUTPUT ${man_dir}/quillane-calc.commands.h2m
    COMMAND ${man_source}/subcommands.sh $<TARGET_FILE:quillane-calc>
            > ${man_dir}/quillane-calc.commands.h2m
    DEPENDS quillane-calc ${man_source}/subcommands.sh
    COMMENT "Collecting the subcommands of quillane-calc")
add_custom_command(
    OUTPUT ${man_dir}/quillane-calc.1.gz
    COMMAND ${man_source}/manpage.sh ${man_dir}/quillane-calc.1.gz $<TARGET_FILE:quillane-calc>
            "multiple-feedback bandpass filter calculations and designs"
            ${man_source}/quillane-calc.h2m ${man_dir}/quillane-calc.commands.h2m
    DEPENDS quillane-calc ${man_source}/manpage.sh ${man_source}/quillane-calc.h2m
            ${man_dir}/quillane-calc.commands.h2m
    COMMENT "Writing the manual page quillane-calc(1)"
    VERBATIM)
add_custom_target(quillane_manpages ALL
                  DEPENDS ${man_dir}/quillane.1.gz ${man_dir}/quillane-calc.1.gz)
install(FILES ${man_dir}/quillane.1.gz ${man_dir}/quillane-calc.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
