# What a Debian system expects of an installed program beyond the programs themselves: the
# AppStream metadata, compressed manual pages, the copyright and the changelog; and the
# package of it all, zarvek-modeler_VERSION_ARCH.deb, made by CPack (scripts/package).

# Where the project is published: its home page, and the README's pictures that software
# centres show. The reserved example domain stands in until the project has one of its own.
set(WEB_ADDRESS "https://zarvek-modeler.example.org" CACHE STRING
    "Where the project is published, with the README's pictures under docs/")
# AppStream's id of the modeler, by the same domain reversed.
set(APPSTREAM_ID org.example.zarvek_modeler)

set(package_files ${PROJECT_BINARY_DIR}/package)
configure_file(${CMAKE_CURRENT_LIST_DIR}/zarvek-modeler.metainfo.xml.in
               ${package_files}/zarvek-modeler.metainfo.xml @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/modeler.1.in ${package_files}/modeler.1.template @ONLY)
add_custom_command(OUTPUT ${package_files}/modeler.1
    COMMAND control_table roff ${package_files}/modeler.1.template ${package_files}/modeler.1
    DEPENDS control_table ${package_files}/modeler.1.template
    COMMENT "Making the modeler's manual page with its controls" VERBATIM)

# Manual pages and the changelog are installed compressed, without gzip's time stamp, so
# that a build made twice gives the same bytes.
set(compressed "")
foreach(file ${man_pages} ${package_files}/modeler.1 ${CMAKE_CURRENT_LIST_DIR}/changelog)
    get_filename_component(name ${file} NAME)
    set(gz ${package_files}/${name}.gz)
    add_custom_command(OUTPUT ${gz}
        COMMAND gzip -9nc ${file} > ${gz}
        DEPENDS ${file} COMMENT "Compressing ${name}" VERBATIM)
    list(APPEND compressed ${gz})
endforeach()
add_custom_target(compressed_pages ALL DEPENDS ${compressed})
list(FILTER compressed INCLUDE REGEX "\\.1\\.gz$")
install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(documents ${CMAKE_INSTALL_DATADIR}/doc/zarvek-modeler)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${package_files}/changelog.gz
        DESTINATION ${documents})
install(FILES ${package_files}/zarvek-modeler.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarvek-modeler)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "The Zarvek Modeler developers <developers@zarvek-modeler.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${WEB_ADDRESS})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "modeler of a posable 3-D pencil figure")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Zarvek Modeler poses one figure, a pencil with arms, hands and eyes, from\n"
    "named controls and sliders, and shows it in a model window that a mouse\n"
    "camera orbits, pans and dollies. It saves the view as a BMP picture, the\n"
    "pose as a position file and the scene as a text file for a ray tracer.\n"
    "\n"
    "pencil-render draws poses and sequences with no window, as pictures, ray\n"
    "files and glTF, OBJ or STL meshes; zul-trace traces the ray files.")
# The libraries the programs link come from dpkg-shlibdeps; Mesa's drivers, which GL and EGL
# load at run time rather than link, are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, libegl-mesa0")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
