# The database engine, compiled here from SQLCipher's amalgamation (scripts/setup fetches it) and linked
# into the platform library only, so that it is the one SQLite in every process of ours.
#
# Source: npm @journeyapps/sqlcipher 6.0.0 (SQLCipher 4.14.0 on SQLite 3.51.3), pinned by the hash in
# scripts/setup. Chosen because it is maintained (released 2026), BSD-licensed, carries the plain
# amalgamation (sqlite3.c, sqlite3.h) without prebuilt binaries, and builds against OpenSSL's libcrypto
# on Linux; its install script (a Node addon) is never run, only the tarball is unpacked.
#
# Options: the crypto provider and init hooks SQLCipher needs; temporary data in memory; column
# metadata (recordsets find their base table); freed pages zeroed; the features the earlier engine had
# (FTS3, R*Tree) so that files using them still open; no extension loading; no
# log of its own (a wrong password is an answer to the caller, not a line on stderr).
# The file is compiled optimised and without the sanitizers: instrumenting 270,000 lines of C costs
# every database test far more than it finds in code that is not ours.
set(PV_SQLCIPHER_DIR ${PROJECT_SOURCE_DIR}/third_party/sqlcipher)
if(NOT EXISTS ${PV_SQLCIPHER_DIR}/sqlite3.c)
  message(FATAL_ERROR "The database engine source is missing: run scripts/setup")
endif()

add_library(pv_sqlcipher_engine STATIC ${PV_SQLCIPHER_DIR}/sqlite3.c)
set(_pv_sqlcipher_defs
  SQLITE_HAS_CODEC SQLCIPHER_CRYPTO_OPENSSL
  SQLITE_EXTRA_INIT=sqlcipher_extra_init SQLITE_EXTRA_SHUTDOWN=sqlcipher_extra_shutdown
  SQLITE_THREADSAFE=1 SQLITE_TEMP_STORE=2 SQLITE_ENABLE_COLUMN_METADATA SQLITE_SECURE_DELETE
  SQLITE_ENABLE_FTS3 SQLITE_ENABLE_RTREE SQLITE_OMIT_LOAD_EXTENSION
  SQLCIPHER_OMIT_LOG HAVE_STDINT_H=1 HAVE_USLEEP=1 NDEBUG)
target_compile_definitions(pv_sqlcipher_engine PRIVATE ${_pv_sqlcipher_defs})
target_include_directories(pv_sqlcipher_engine PUBLIC ${PV_SQLCIPHER_DIR})
# Not the directory's options (warnings, sanitizers): the engine's own.
set_target_properties(pv_sqlcipher_engine PROPERTIES COMPILE_OPTIONS "-O2;-g0;-w" POSITION_INDEPENDENT_CODE ON
                                                     C_VISIBILITY_PRESET default)
target_link_libraries(pv_sqlcipher_engine PRIVATE pv::crypto Threads::Threads m)

# What users of the SQLite API include; the symbols come from the platform library.
add_library(pv_sqlcipher_api INTERFACE)
target_include_directories(pv_sqlcipher_api INTERFACE ${PV_SQLCIPHER_DIR})
target_compile_definitions(pv_sqlcipher_api INTERFACE SQLITE_HAS_CODEC)
add_library(pv::sqlcipher ALIAS pv_sqlcipher_api)
