# Writes a C++ source holding every file under DIR as a sorted table of gui::EmbeddedFile.
# The bytes are pulled in with the assembler's .incbin, so large files cost no conversion.
# Called at build time: cmake -DDIR=... -DOUT=... -DFUNCTION=... -P embed_assets.cmake
file(GLOB_RECURSE files RELATIVE "${DIR}" "${DIR}/*")
list(FILTER files EXCLUDE REGEX "(^|/)\\.")
list(SORT files COMPARE STRING)
set(asm "")
set(decls "")
set(rows "")
set(i 0)
foreach(f IN LISTS files)
  file(SIZE "${DIR}/${f}" size)
  string(REPLACE "\\" "\\\\" abs "${DIR}/${f}")
  string(REPLACE "\"" "\\\"" abs "${abs}")
  string(REPLACE "\\" "\\\\" rel "${f}")
  string(REPLACE "\"" "\\\"" rel "${rel}")
  set(sym "${FUNCTION}_data_${i}")
  string(APPEND asm "    \".balign 16\\n${sym}:\\n.incbin \\\"${abs}\\\"\\n.byte 0\\n\"\n")
  string(APPEND decls "extern \"C\" const unsigned char ${sym}[];\n")
  string(APPEND rows "    {\"${rel}\", {${sym}, ${size}u}},\n")
  math(EXPR i "${i} + 1")
endforeach()
if(i EQUAL 0)
  set(table "")
  set(span "{}")
else()
  set(table "static const gui::EmbeddedFile kTable[] = {\n${rows}};\n")
  set(span "{kTable, ${i}}")
endif()
set(content "// Generated from ${DIR}; do not edit.
#include \"gui/src/assets.hpp\"

__asm__(\".section .rodata\\n\"
${asm}    \".previous\\n\");

${decls}
namespace {
${table}}  // namespace

std::span<const gui::EmbeddedFile> ${FUNCTION}() { return ${span}; }
")
file(WRITE "${OUT}.tmp" "${content}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
