# Files of npm packages compiled into a library as one Qt resource. The
# packages are pinned by the package.json and package-lock.json committed in
# SOURCE_DIR and fetched by `npm ci` into the build folder at build time, so
# nothing fetched is ever committed. Each ASSETS item reads
# "<resource path>=<file below node_modules>"; the resource's prefix is
# "/<NAME>", and the library loads it with Q_INIT_RESOURCE(<NAME>).
function(velq_add_npm_resources target)
    cmake_parse_arguments(ARG "" "NAME;SOURCE_DIR;COMMENT" "ASSETS" ${ARGN})
    find_program(VELQ_NPM npm)
    if(NOT VELQ_NPM)
        message(FATAL_ERROR "npm was not found: it fetches the scripts of ${ARG_SOURCE_DIR}. "
                            "Install it (Debian package npm, see scripts/packages.txt).")
    endif()
    set(work_dir ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_npm)
    set(modules ${work_dir}/node_modules)
    set(files "")
    set(qrc "<RCC>\n  <qresource prefix=\"/${ARG_NAME}\">\n")
    foreach(pair IN LISTS ARG_ASSETS)
        string(REPLACE "=" ";" kv ${pair})
        list(GET kv 0 alias)
        list(GET kv 1 file)
        list(APPEND files ${modules}/${file})
        string(APPEND qrc "    <file alias=\"${alias}\">${modules}/${file}</file>\n")
    endforeach()
    string(APPEND qrc "  </qresource>\n</RCC>\n")
    set(qrc_file ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}.qrc)
    file(CONFIGURE OUTPUT ${qrc_file} CONTENT "${qrc}")

    file(MAKE_DIRECTORY ${work_dir})
    add_custom_command(
        OUTPUT ${files}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ARG_SOURCE_DIR}/package.json ${ARG_SOURCE_DIR}/package-lock.json
                ${work_dir}
        COMMAND ${VELQ_NPM} ci --no-audit --no-fund --prefer-offline --loglevel=error
        COMMAND ${CMAKE_COMMAND} -E touch ${files}
        WORKING_DIRECTORY ${work_dir}
        DEPENDS ${ARG_SOURCE_DIR}/package.json ${ARG_SOURCE_DIR}/package-lock.json
        COMMENT "${ARG_COMMENT}"
        VERBATIM)
    set(cpp ${CMAKE_CURRENT_BINARY_DIR}/qrc_${ARG_NAME}.cpp)
    add_custom_command(
        OUTPUT ${cpp}
        COMMAND Qt6::rcc --name ${ARG_NAME} --output ${cpp} ${qrc_file}
        DEPENDS ${files} ${qrc_file}
        VERBATIM)
    set_source_files_properties(${cpp} PROPERTIES SKIP_AUTOGEN ON)
    target_sources(${target} PRIVATE ${cpp})
endfunction()
