# The images and fonts of the user interface, all made during the build.

find_program(MVL_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(MVL_HB_SUBSET hb-subset REQUIRED)

set(MVL_IMAGE_DIR ${PROJECT_BINARY_DIR}/generated/images)

# mvl_render_drawing(VARIABLE drawing stem): appends what one drawing gives to VARIABLE. The drawing's name decides;
# resources/images/README.md lists the forms.
function(mvl_render_drawing variable drawing stem)
    set(outputs ${${variable}})
    get_filename_component(folder "${stem}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")

    if(stem MATCHES "^(.*)\\.vector$")
        add_custom_command(OUTPUT "${CMAKE_MATCH_1}.svg" DEPENDS "${drawing}" VERBATIM
                           COMMAND ${CMAKE_COMMAND} -E copy "${drawing}" "${CMAKE_MATCH_1}.svg")
        set(${variable} ${outputs} "${CMAKE_MATCH_1}.svg" PARENT_SCOPE)
        return()
    endif()

    set(extension png)
    if(stem MATCHES "^(.*)\\.jpg$")
        set(stem "${CMAKE_MATCH_1}")
        set(extension jpg)
    endif()

    set(scales 1 2)
    if(stem MATCHES "^(.*)@([12])x$")
        set(stem "${CMAKE_MATCH_1}")
        set(scales ${CMAKE_MATCH_2})
    endif()

    set(suffix2 "@2x")
    set(toJpeg ${PROJECT_SOURCE_DIR}/resources/images/to_jpeg.py)
    foreach(scale IN LISTS scales)
        set(image "${stem}${suffix${scale}}.${extension}")
        set(convert "")
        if(extension STREQUAL "jpg")
            set(convert COMMAND ${MVL_PYTHON} ${toJpeg} "${image}")
        endif()
        add_custom_command(OUTPUT "${image}" DEPENDS "${drawing}" VERBATIM
                           COMMAND ${MVL_RSVG_CONVERT} --zoom ${scale} --output "${image}" "${drawing}" ${convert})
        list(APPEND outputs "${image}")
    endforeach()
    set(${variable} ${outputs} PARENT_SCOPE)
endfunction()

# mvl_embed_images(TARGET FUNCTION name FOLDER folder [WITH file...])
#
# Renders every drawing below resources/images/FOLDER into MVL_IMAGE_DIR/FOLDER and embeds the results (see
# mvl_embed), together with any further files that are generated there.
function(mvl_embed_images target)
    cmake_parse_arguments(arg "" "FUNCTION;FOLDER" "WITH" ${ARGN})
    set(source ${PROJECT_SOURCE_DIR}/resources/images/${arg_FOLDER})
    file(GLOB_RECURSE drawings CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*.svg)

    set(files ${arg_WITH})
    foreach(drawing IN LISTS drawings)
        string(REGEX REPLACE "\\.svg$" "" stem "${MVL_IMAGE_DIR}/${arg_FOLDER}/${drawing}")
        mvl_render_drawing(files "${source}/${drawing}" "${stem}")
    endforeach()
    mvl_embed(${target} FUNCTION ${arg_FUNCTION} BASE ${MVL_IMAGE_DIR}/${arg_FOLDER} FILES ${files})
endfunction()

# mvl_build_fonts(VARIABLE folder): makes the toolkit's fonts in the folder and lists the files to embed in VARIABLE.
function(mvl_build_fonts variable folder)
    set(scripts ${PROJECT_SOURCE_DIR}/resources/fonts)
    set(lastPart 19)
    file(MAKE_DIRECTORY ${folder})

    set(subsets ${folder}/pqst.ttf)
    foreach(style Bold-subset Medium Regular-subset)
        foreach(part RANGE ${lastPart})
            string(REGEX REPLACE "^(.)$" "0\\1" part ${part})
            list(APPEND subsets ${folder}/SourceHanSansCN-${style}.otf.${part})
        endforeach()
    endforeach()

    add_custom_command(OUTPUT ${subsets} DEPENDS ${scripts}/subset_fonts.py VERBATIM COMMENT "Subsetting the text fonts"
                       COMMAND ${MVL_PYTHON} ${scripts}/subset_fonts.py ${MVL_HB_SUBSET} ${folder})
    add_custom_command(OUTPUT ${folder}/axis.ttf DEPENDS ${scripts}/pixel_font.py ${scripts}/axis.txt VERBATIM
                       COMMAND ${MVL_PYTHON} ${scripts}/pixel_font.py ${scripts}/axis.txt ${folder}/axis.ttf)
    set(${variable} ${subsets} ${folder}/axis.ttf PARENT_SCOPE)
endfunction()
