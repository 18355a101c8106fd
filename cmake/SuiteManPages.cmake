# A short manual page for every command in <prefix>/bin, made at configure time from one template:
# name|summary|synopsis|description.
include_guard(GLOBAL)

set(SUITE_MAN_PAGES
    "tallyo|scientific and programmer's calculator||Tallyo is a calculator with a tape and a number list. Its settings are kept in ~/Library/Preferences."
    "kaveldock|docks of tabs holding files, applications and links|[\\fIdock.kldock\\fR ...] [\\fIskin.klskin\\fR ...]|KavelDock shows docks. A dock or skin given while it runs is handed to the running one."
    "dockhost|shows the tiles and menus of dockling bundles|[\\fB\\-\\-edge\\fR \\fIedge\\fR] [\\fIbundle.dockling\\fR ...]|Without bundles, dockhost runs those in ~/Library/Docklings, or else the suite's own."
    "diskwright|create, compress, verify and mount disk images|[\\fIimage\\fR ...]|Diskwright makes and opens disk images (.dmg, .img) through the diskimage tool."
    "pictavo|full-screen slideshow of a folder's images and movies||Pictavo shows the images and movies of a folder in turn."
    "heatbay|draws the processor temperature into its icon||Heatbay shows the processor temperature in its window and icon."
    "strainbay|draws the load of each processor into its icon||Strainbay shows the load of each processor in its window and icon."
    "wimble-config|edit the items of the Wimble launcher menu||Wimble Config edits the applications, documents and worksets of the Wimble menu."
    "wimble-menu|open applications, documents and worksets from a tray menu||Wimble - The Menu puts the Wimble menu into the system tray."
    "ascender|open one item with administrator rights||Ascender opens an item as root through pkexec and its helper."
    "kaveldock-addlink|add a link to the running KavelDock|[\\fItext\\fR ...]|Sends the text given, or else the selected text, to KavelDock on the session bus, which asks where to add it."
    "diskimage|the disk-image tool Diskwright runs for every step|\\fIverb\\fR [\\fIoptions\\fR]|Creates, attaches, formats and ejects disk images. Its verbs are create, attach, format and eject."
    "wirewatch-host|feed network statistics to the Wirewatch bundle|\\fIbundle\\fR \\fIout.png\\fR [\\fIframes\\fR]|Hands the changes of /proc/net/dev to the bundle once per period and writes its image.")

# Makes the compressed pages in <build>/packaging/man; sets the list of them in out.
function(suite_man_pages out)
  set(folder ${CMAKE_BINARY_DIR}/packaging/man)
  file(MAKE_DIRECTORY ${folder})
  set(pages "")
  foreach(entry IN LISTS SUITE_MAN_PAGES)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 MAN_NAME)
    list(GET entry 1 MAN_SUMMARY)
    list(GET entry 2 MAN_SYNOPSIS)
    list(GET entry 3 MAN_DESCRIPTION)
    string(TOUPPER "${MAN_NAME}" MAN_TITLE)
    set(MAN_VERSION ${PROJECT_VERSION})
    configure_file(${CMAKE_SOURCE_DIR}/packaging/man/command.1.in ${folder}/${MAN_NAME}.1 @ONLY)
    # -n: no name or time in the header, so the page is the same at every build.
    execute_process(COMMAND gzip -9nc ${folder}/${MAN_NAME}.1 OUTPUT_FILE ${folder}/${MAN_NAME}.1.gz
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip failed for ${MAN_NAME}.1")
    endif()
    list(APPEND pages ${folder}/${MAN_NAME}.1.gz)
  endforeach()
  set(${out} ${pages} PARENT_SCOPE)
endfunction()
