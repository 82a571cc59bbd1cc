# setup's artwork, drawn at build time by make_setup_artwork (tools/) with
# cairo and pango into PNG images and the icon file that the resource
# manifest names.

set(SETUP_ARTWORK_DIR ${CMAKE_CURRENT_BINARY_DIR}/artwork)
set(setup_artwork_files)
foreach(name IMG_MAIN_SYS_BTN_CLOSE IMG_MAIN_SYS_BTN_MINIMIZE IMG_MAIN_BG
    IMG_MAIN_BG_SHADOW IMG_MAIN_BG_MSGBOX IMG_MAIN_MSGBOX_CLOSE
    IMG_MAIN_INSTALL_BTN IMG_MAIN_START_BTN IMG_MAIN_FOOTER_BG
    IMG_PROGRESS_FG_BAR IMG_PROGRESS_BG_BAR IMG_DEFAULT_BTN IMG_CHECKBOX
    IMG_CUSTOM_CHECKBOX IMG_INSTALL_PROG_BKGND IMG_INSTALL_PROG_BAR
    IMG_INFO_SMALL)
  list(APPEND setup_artwork_files ${SETUP_ARTWORK_DIR}/${name}.png)
endforeach()
list(APPEND setup_artwork_files ${SETUP_ARTWORK_DIR}/ICON_LOGO.ico)
add_custom_command(OUTPUT ${setup_artwork_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SETUP_ARTWORK_DIR}
  COMMAND make_setup_artwork ${SETUP_ARTWORK_DIR}
  DEPENDS make_setup_artwork
  COMMENT "Drawing setup's artwork"
  VERBATIM)
add_custom_target(setup_artwork DEPENDS ${setup_artwork_files})
