#pragma once
// What a libpq connection string (keywords, a postgresql:// URI or service=NAME) says, as libpq
// itself reads it. A string that carries a password is refused: passwords belong in ~/.pgpass,
// PGPASSFILE or the service file, not on command lines, in the environment or in settings that
// other programs read.
#include <string>

namespace flashet::pg {

// Throws flashet::Error with the line the user reads when libpq cannot read the string or it
// carries a password.
void CheckConnectionString(const std::string& conninfo);

// A few words naming the database for messages: "database line on db-host",
// "service line-db", or "the default database" when the string names nothing.
std::string DescribeConnection(const std::string& conninfo);

}  // namespace flashet::pg
