# Packs a plain (P1) PBM into a C++ header of 1-bit rows, most significant bit
# first, each row padded to 32 bits: the layout of QImage::Format_Mono, so the
# program wraps the bits in an image without decoding any text at start.
# Usage: cmake -DIN=<file.pbm> -DOUT=<file.h> -DNAME=<Name> -P pbm_to_header.cmake
# defines kNameWidth, kNameHeight, kNameBytesPerLine and kNameBits.
file(READ "${IN}" text)
string(REGEX REPLACE "#[^\n]*" "" text "${text}")
string(REGEX MATCH "^[ \t\r\n]*P1[ \t\r\n]+([0-9]+)[ \t\r\n]+([0-9]+)[ \t\r\n]" header "${text}")
if(NOT header)
    message(FATAL_ERROR "${IN}: not a plain PBM (P1)")
endif()
set(width ${CMAKE_MATCH_1})
set(height ${CMAKE_MATCH_2})
string(LENGTH "${header}" skip)
string(SUBSTRING "${text}" ${skip} -1 pixels)
# Plain PBM may run its digits together or space them; only the digits count.
string(REGEX REPLACE "[ \t\r\n]" "" pixels "${pixels}")
string(LENGTH "${pixels}" count)
math(EXPR expected "${width} * ${height}")
if(NOT count EQUAL expected OR pixels MATCHES "[^01]")
    message(FATAL_ERROR "${IN}: ${count} pixel digits, ${expected} expected")
endif()

math(EXPR bytes_per_line "(${width} + 31) / 32 * 4")
math(EXPR pad "${bytes_per_line} * 8 - ${width}")
string(REPEAT "0" ${pad} padding)
set(body "")
math(EXPR last_row "${height} - 1")
foreach(row RANGE ${last_row})
    math(EXPR start "${row} * ${width}")
    string(SUBSTRING "${pixels}" ${start} ${width} bits)
    string(APPEND bits "${padding}")
    # Eight digits become one byte: "10000001" -> "0x81,".
    string(REGEX REPLACE "([01])([01])([01])([01])([01])([01])([01])([01])"
           "(\\1<<7)|(\\2<<6)|(\\3<<5)|(\\4<<4)|(\\5<<3)|(\\6<<2)|(\\7<<1)|\\8;" exprs "${bits}")
    set(line "   ")
    foreach(expr IN LISTS exprs)
        if(expr)
            math(EXPR byte "${expr}" OUTPUT_FORMAT HEXADECIMAL)
            string(APPEND line " ${byte},")
        endif()
    endforeach()
    string(APPEND body "${line}\n")
endforeach()

get_filename_component(source "${IN}" NAME)
file(WRITE "${OUT}.tmp" "// Generated from ${source} by pbm_to_header.cmake at build time.
#pragma once

namespace quillane::images {

inline constexpr int k${NAME}Width = ${width};
inline constexpr int k${NAME}Height = ${height};
inline constexpr int k${NAME}BytesPerLine = ${bytes_per_line};
alignas(4) inline constexpr unsigned char k${NAME}Bits[] = {
${body}};

} // namespace quillane::images
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
