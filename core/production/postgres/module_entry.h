#pragma once
// The one export of production_store_pg.so, looked up by name when a store is configured.
// Nothing but this crosses the module's edge by symbol; the store itself is used through its
// virtual functions.
#include <cstddef>

#include "core/production/postgres_store.h"

extern "C" {

struct FlashetPostgresStoreSettings {
  const char* conninfo;    // libpq connection string: keywords, a URI or service=NAME
  const char* product;     // the counter the store claims from
  const char* spool_file;  // where outcomes wait while the database is unreachable
};

// The name the opener resolves.
#define FLASHET_OPEN_POSTGRES_STORE "flashet_open_postgres_store"

// A new store, owned by the caller (deleted through its virtual destructor before the module is
// closed); or nullptr with the line the user reads in `error` (cut to `error_size`, NUL ended).
// Connects only on the first call that needs the database.
using FlashetOpenPostgresStore = flashet::PostgresStore* (*)(const FlashetPostgresStoreSettings*,
                                                              char* error, size_t error_size);
flashet::PostgresStore* flashet_open_postgres_store(const FlashetPostgresStoreSettings* settings,
                                                    char* error, size_t error_size);
}
