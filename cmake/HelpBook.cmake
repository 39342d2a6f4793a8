include_guard(GLOBAL)

# simimport_add_help_book(NAME file TITLE text SOURCE dir PAGES page... [CONTEXTS n=page...])
# A help file of the program: the folder <share>/Help/<file> holding the
# pages (Markdown, copied from SOURCE) and book.json, which lists them in
# contents order (the first is the contents page) with the title of each
# page (its first "# " heading) and maps help context numbers to pages.
function(simimport_add_help_book)
    cmake_parse_arguments(B "" "NAME;TITLE;SOURCE" "PAGES;CONTEXTS" ${ARGN})
    set(out ${SIMIMPORT_SHARE_DIR}/Help/${B_NAME})
    set(pages)
    foreach(page ${B_PAGES})
        # configure_file re-runs the configuration when a page changes.
        configure_file(${B_SOURCE}/${page} ${out}/${page} COPYONLY)
        file(STRINGS ${B_SOURCE}/${page} heading REGEX "^# " LIMIT_COUNT 1)
        string(REGEX REPLACE "^# +" "" heading "${heading}")
        string(REPLACE "\\" "\\\\" heading "${heading}")
        string(REPLACE "\"" "\\\"" heading "${heading}")
        list(APPEND pages "    {\"title\": \"${heading}\", \"file\": \"${page}\"}")
    endforeach()
    list(JOIN pages ",\n" pages)
    set(contexts)
    foreach(context ${B_CONTEXTS})
        string(REPLACE "=" ";" parts "${context}")
        list(GET parts 0 number)
        list(GET parts 1 page)
        list(APPEND contexts "    \"${number}\": \"${page}\"")
    endforeach()
    list(JOIN contexts ",\n" contexts)
    file(CONFIGURE OUTPUT ${out}/book.json CONTENT
"{
  \"title\": \"${B_TITLE}\",
  \"pages\": [
${pages}
  ],
  \"contexts\": {
${contexts}
  }
}
")
endfunction()
