#pragma once
// The production store of a line that shares one PostgreSQL database. Besides the claims and
// records every store answers, it carries the line's administration: the product's counter is
// created here, the records read back, and outcomes kept in the local spool while the database
// was unreachable are replayed.
//
// The implementation lives in its own module (production_store_pg.so beside the library), so
// that only a process that names a database maps libpq; open it with OpenPostgresStore
// (core/production/postgres/open_postgres_store.h).
#include <cstdint>
#include <string>

#include "core/production/production_store.h"

namespace flashet {

// What a replay of the spool did: how many outcomes reached the database, and how many the
// spool still holds for it (after the first one that failed, with that failure's line).
struct SpoolReplay {
  int replayed = 0;
  int remaining = 0;
  std::string problem;
};

class PostgresStore : public ProductionStore {
 public:
  // Creates the schema when the database holds none and the counter of the store's product,
  // issuing `first` up to `last`. False, leaving everything as it was, when the product already
  // has a counter. Throws flashet::Error when the database cannot be reached or refuses.
  virtual bool CreateCounter(uint32_t first, uint32_t last) = 0;

  // The database alone, as messages name it (Describe adds the product).
  virtual std::string DescribeDatabase() const = 0;

  // The records as CSV lines (CR LF each, no header): the production record's 14 columns, then
  // product and station; of the store's product only, or of every product. A number claimed by a
  // run that never finished reads "claimed" in the result column.
  virtual std::string RecordLines(bool every_product) = 0;

  // Sends the outcomes the local spool holds for this database; replaying an outcome twice
  // changes nothing. Throws flashet::Error only when the spool itself cannot be read or written.
  virtual SpoolReplay ReplaySpool() = 0;
};

}  // namespace flashet
