# mvl_embed(TARGET FUNCTION name BASE folder FILES file...)
#
# Builds the files, which may be generated, into TARGET and defines
#     std::span<const embedded::File> embedded::name();
# (declared by "embedded/name.h"), in the order given. Each is listed under "/" plus its path relative to BASE.
function(mvl_embed target)
    cmake_parse_arguments(arg "" "FUNCTION;BASE" "FILES" ${ARGN})
    set(assembly "")
    set(declarations "")
    set(entries "")
    set(index 0)
    foreach(file IN LISTS arg_FILES)
        file(RELATIVE_PATH path ${arg_BASE} ${file})
        set(begin mvl_${arg_FUNCTION}_${index})
        string(APPEND assembly "    \".balign 16\\n.hidden ${begin}, ${begin}_end\\n${begin}:\\n"
                               ".incbin \\\"${file}\\\"\\n${begin}_end:\\n.byte 0\\n\"\n")
        string(APPEND declarations "extern \"C\" const char ${begin}[], ${begin}_end[];\n")
        string(APPEND entries "        File { \"/${path}\", { ${begin}, ${begin}_end } },\n")
        math(EXPR index "${index} + 1")
    endforeach()

    set(stem ${PROJECT_BINARY_DIR}/generated/embedded/${arg_FUNCTION})
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Embed.h.in ${stem}.h @ONLY)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Embed.cpp.in ${stem}.cpp @ONLY)
    set_source_files_properties(${stem}.cpp PROPERTIES OBJECT_DEPENDS "${arg_FILES}" SKIP_PRECOMPILE_HEADERS ON)
    target_sources(${target} PRIVATE ${stem}.cpp)
    target_include_directories(${target} PUBLIC ${PROJECT_BINARY_DIR}/generated)
endfunction()
