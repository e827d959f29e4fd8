# Run by the install: configures the manual pages for the prefix this install puts the files
# under, so that they name the readme where it really lies: /usr for the Debian package,
# ~/.local for a user's own copy. A build-time page could only name the prefix the build was
# configured with. Set before it runs: vistrel_pages (the pages' .in files), vistrel_page_dir
# (where the configured pages go), vistrel_docdir and vistrel_mandir (as CMAKE_INSTALL_DOCDIR
# and CMAKE_INSTALL_MANDIR), VISTREL_RELEASE_DATE and PROJECT_VERSION.
# As GNUInstallDirs makes CMAKE_INSTALL_FULL_DOCDIR, for the prefix of this install.
foreach(dir docdir mandir)
    if(IS_ABSOLUTE "${vistrel_${dir}}")
        set(${dir} "${vistrel_${dir}}")
    else()
        set(${dir} "${CMAKE_INSTALL_PREFIX}/${vistrel_${dir}}")
    endif()
endforeach()
set(VISTREL_INSTALLED_README "${docdir}/vistrel.rtf")
set(VISTREL_INSTALLED_README_HTML "${docdir}/vistrel.html")
foreach(source IN LISTS vistrel_pages)
    get_filename_component(page "${source}" NAME_WLE)
    configure_file("${source}" "${vistrel_page_dir}/${page}" @ONLY)
    # Compressed, as Debian expects; -n keeps the date out, so the same page gives the same bytes.
    execute_process(COMMAND gzip -9nf "${vistrel_page_dir}/${page}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip could not compress ${vistrel_page_dir}/${page}")
    endif()
    file(INSTALL "${vistrel_page_dir}/${page}.gz" DESTINATION "${mandir}/man1"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
