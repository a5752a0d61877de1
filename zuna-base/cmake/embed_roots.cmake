# cmake -DIN=<PEM bundle> -DOUT=<.cpp> -P embed_roots.cmake
# Writes the bundle's certificate blocks as a byte array behind zuna::tls::builtin_roots_pem().
file(STRINGS "${IN}" lines)
set(pem "")
set(inside FALSE)
set(count 0)
foreach(line IN LISTS lines)
  if(line STREQUAL "-----BEGIN CERTIFICATE-----")
    set(inside TRUE)
    math(EXPR count "${count} + 1")
  endif()
  if(inside)
    string(APPEND pem "${line}\n")
  endif()
  if(line STREQUAL "-----END CERTIFICATE-----")
    set(inside FALSE)
  endif()
endforeach()
if(count LESS 100)
  message(FATAL_ERROR "${IN} holds only ${count} certificates; is ca-certificates installed?")
endif()

string(HEX "${pem}" hex)
string(LENGTH "${pem}" size)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the array into lines of 32 bytes, for compilers and editors alike.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.tmp"
"// Generated from ${IN} (${count} certificates). Do not edit.
#include <cstddef>
namespace zuna::tls::detail {
extern const unsigned char kBuiltinRootsPem[] = {
${bytes}0x00};
extern const std::size_t kBuiltinRootsPemSize = ${size};
}  // namespace zuna::tls::detail
")
file(RENAME "${OUT}.tmp" "${OUT}")
