// Libraries of the host that only some programs need (SDL for the screen and
// the sound card, FreeType for fonts, the picture codecs) are not linked into
// the layer: every program would map them, and the dozens of libraries they
// pull in, at start-up. Each is opened on first use through a table of the
// functions the layer calls, declared once per library:
//
//   #define VOCEL_ZLIB_FUNCTIONS(X) X(zlibVersion) X(crc32)
//   VOCEL_HOSTLIB_TABLE(ZlibFunctions, "libz.so.1", VOCEL_ZLIB_FUNCTIONS);
//   const ZlibFunctions* Zlib(std::string* failure);  // in hostlib/Zlib.h
//
//   const ZlibFunctions* Zlib(std::string* failure) { return hostlib::Load<ZlibFunctions>(failure); }
//
// and called as zlib->crc32(...). The library's own header gives each
// pointer its type, so a call through the table is checked like a direct one.
#pragma once

#include <cstddef>
#include <iterator>
#include <new>
#include <string>

namespace platform {
namespace hostlib {

// Opens library (a soname: "libSDL2-2.0.so.0") and stores the address of each
// of the count names, in order, into the function pointers that table holds.
// False, with the reason in *failure, when the library or one of the names
// is missing; the library is then closed again.
[[nodiscard]] bool Resolve(const char* library, const char* const* names, size_t count, void* table,
                           std::string* failure);

template <typename Table>
struct Resolved {
  Resolved() { loaded = Resolve(Table::kLibrary, Table::kNames, std::size(Table::kNames), &table, &failure); }
  Table table = {};
  bool loaded = false;
  std::string failure;
};

// The functions of Table's library, resolved at the first call from any
// thread (the others wait for it), or null when the library cannot be used:
// *failure (when not null) then says why, and every later call answers the
// same. The table lives as long as the process: back ends may still run
// while it exits.
template <typename Table>
const Table* Load(std::string* failure) {
  static_assert(sizeof(Table) == std::size(Table::kNames) * sizeof(void*), "a table holds only its functions");
  static const Resolved<Table>* resolved = new (std::nothrow) Resolved<Table>;
  if (resolved && resolved->loaded)
    return &resolved->table;
  if (failure)
    *failure = resolved ? resolved->failure : std::string("out of memory loading ") + Table::kLibrary;
  return nullptr;
}

}  // namespace hostlib
}  // namespace platform

#define VOCEL_HOSTLIB_POINTER(name) decltype(&::name) name;
#define VOCEL_HOSTLIB_NAME(name) #name,

// Declares struct Table: the soname of a library and one pointer, named
// after it, per function that LIST(X) names with X(function).
#define VOCEL_HOSTLIB_TABLE(Table, soname, LIST)                       \
  struct Table {                                                       \
    static constexpr const char* kLibrary = soname;                    \
    static constexpr const char* kNames[] = {LIST(VOCEL_HOSTLIB_NAME)}; \
    LIST(VOCEL_HOSTLIB_POINTER)                                        \
  }
