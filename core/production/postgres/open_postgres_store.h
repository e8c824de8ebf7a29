#pragma once
// Opens the PostgreSQL production store through its module, production_store_pg.so in the
// install directory (LibPath). The module, and libpq with it, is mapped only here, so a process
// without a configured store never loads either. The module stays loaded while the store lives.
#include <memory>
#include <optional>
#include <string>

#include "core/production/postgres_store.h"

namespace flashet {

// The store for `conninfo` (see core/production/postgres/store_settings.h for where it is
// found), claiming from `product`'s counter, keeping unsent outcomes in `spool_file`. Throws
// flashet::Error with the one line the user reads: the module cannot be loaded, or the
// connection string cannot be read or carries a password. Nothing is connected yet.
std::unique_ptr<PostgresStore> OpenPostgresStore(const std::string& conninfo,
                                                 const std::string& product,
                                                 const std::string& spool_file);

// The store the settings name, found as core/production/postgres/store_settings.h says (with
// `conninfo` and `product` as given on the command line, when they were), spooling to the
// user's spool file; nullptr when nothing names one, and the embedded store serves. Throws as
// OpenPostgresStore does.
std::unique_ptr<PostgresStore> OpenConfiguredPostgresStore(
    const std::optional<std::string>& conninfo, const std::optional<std::string>& product);

}  // namespace flashet
