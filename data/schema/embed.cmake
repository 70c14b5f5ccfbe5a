# Writes the schema scripts into a C++ source as byte arrays (no quoting pitfalls).
function(pv_embed var file out)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR n "${len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  set(${out} "${${out}}static const unsigned char ${var}[] = {\n${bytes}0x00};\nstatic constexpr size_t ${var}Size = ${n};\n" PARENT_SCOPE)
endfunction()

set(body "// Generated from data/schema/*.sql; do not edit.\n#include \"data/SchemaScripts.h\"\n\nnamespace {\n")
pv_embed(kMain ${MAIN_SQL} body)
pv_embed(kResources ${RES_SQL} body)
string(APPEND body "} // namespace\n\nnamespace pv::schema {\n"
  "std::string_view MainScript() { return {reinterpret_cast<const char*>(kMain), kMainSize}; }\n"
  "std::string_view ResourcesScript() { return {reinterpret_cast<const char*>(kResources), kResourcesSize}; }\n"
  "} // namespace pv::schema\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
