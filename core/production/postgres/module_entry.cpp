/*
 * Builds the store behind a C entry point and turns a failed construction into a null pointer plus
 * a text in the caller's buffer.
 */
#include "core/production/postgres/module_entry.h"

#include <cstring>
#include <new>

#include "core/production/postgres/postgres_production_store.h"
#include "platform/error.h"

namespace {

// strncpy writes no NUL when the text fills the space, so the last byte is set here: size 4 keeps
// three characters.
void CopyLine(const char* line, char* error, size_t error_size) {
  if (error == nullptr || error_size == 0) return;
  std::strncpy(error, line, error_size - 1);
  error[error_size - 1] = '\0';
}

}  // namespace

extern "C" __attribute__((visibility("default"))) flashet::PostgresStore*
flashet_open_postgres_store(const FlashetPostgresStoreSettings* settings, char* error,
                            size_t error_size) {
  // Nothing may leave a C export by exception: the opener reads the line instead.
  try {
    // The constructor takes std::string copies, so the settings' pointers need to last only for
    // this call.
    return new flashet::pg::PostgresProductionStore(settings->conninfo, settings->product,
                                                    settings->spool_file);
  } catch (const flashet::Error& failure) {
    CopyLine(failure.what(), error, error_size);
  } catch (const std::bad_alloc&) {
    CopyLine("Out of memory.", error, error_size);
  }
  return nullptr;
}
