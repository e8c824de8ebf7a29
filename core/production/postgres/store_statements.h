#pragma once
// The statements of the PostgreSQL production store. Each one commits on its own: no
// transaction is ever held open while a chip is programmed.
namespace flashet::pg {

// $1 run id, $2 product, $3 station, $4 requested number (NULL: the next unused), $5 the largest
// number the run may get, $6 the digits it is written with. One statement: the counter row is
// advanced under its row lock and the run's row made, or, when the run already has a row (a
// retry after the reply was lost), its number given back and nothing advanced. No row back: the
// number is at or below one issued, past the limit, or the product has no counter.
inline constexpr const char* kClaim = R"sql(
WITH prior AS (
  SELECT serial_number FROM flashet_run WHERE run_id = $1
), advanced AS (
  UPDATE flashet_counter
     SET next_serial = COALESCE($4::bigint, next_serial) + 1
   WHERE product = $2
     AND NOT EXISTS (SELECT 1 FROM prior)
     AND COALESCE($4::bigint, next_serial) >= next_serial
     AND COALESCE($4::bigint, next_serial) <= LEAST(last_serial, $5::bigint)
  RETURNING next_serial - 1 AS serial_number
), made AS (
  INSERT INTO flashet_run (run_id, product, station, serial_number, serial_digits)
  SELECT $1, $2, $3, serial_number, $6::integer FROM advanced
  RETURNING serial_number
)
SELECT serial_number FROM made
UNION ALL
SELECT serial_number FROM prior
)sql";

// $1 product: the next number and the last, for a refusal's message and for display.
inline constexpr const char* kCounter =
    "SELECT next_serial, last_serial FROM flashet_counter WHERE product = $1";

// $1 product, $2 first, $3 last. No row back: the product has a counter already.
inline constexpr const char* kCreateCounter =
    "INSERT INTO flashet_counter (product, next_serial, last_serial) VALUES ($1, $2, $3) "
    "ON CONFLICT (product) DO NOTHING RETURNING product";

// The run's outcome, making its row when it claimed nothing; the same parameters twice leave
// the row as once. $1 run id, $2 product, $3 station, $4 serial number (NULL: none), $5 its
// digits, $6 result, $7 time, $8 program, $9 programmer, $10 device, $11 signature,
// $12 operations, $13 flash file, $14 its SHA-256, $15 EEPROM file, $16 its SHA-256,
// $17 message, $18 seconds.
inline constexpr int kFinishParameters = 18;
inline constexpr const char* kFinish = R"sql(
INSERT INTO flashet_run (run_id, product, station, serial_number, serial_digits, result, time,
                         program, programmer, device, signature, operations, flash_file,
                         flash_sha256, eeprom_file, eeprom_sha256, message, seconds)
VALUES ($1, $2, $3, $4::bigint, $5::integer, $6, $7::timestamptz, $8, $9, $10, $11, $12, $13,
        $14, $15, $16, $17, $18::double precision)
ON CONFLICT (run_id) DO UPDATE SET
  result = EXCLUDED.result, time = EXCLUDED.time, program = EXCLUDED.program,
  programmer = EXCLUDED.programmer, device = EXCLUDED.device, signature = EXCLUDED.signature,
  operations = EXCLUDED.operations, flash_file = EXCLUDED.flash_file,
  flash_sha256 = EXCLUDED.flash_sha256, eeprom_file = EXCLUDED.eeprom_file,
  eeprom_sha256 = EXCLUDED.eeprom_sha256, message = EXCLUDED.message, seconds = EXCLUDED.seconds
)sql";

// $1 product, or NULL for every product: the records in the production record's 14 columns,
// then product and station, in the order the numbers were claimed.
inline constexpr const char* kRecords = R"sql(
SELECT to_char(COALESCE(time, claimed_at) AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'),
       COALESCE(program, ''), COALESCE(programmer, ''), COALESCE(device, ''),
       COALESCE(signature, ''), COALESCE(operations, ''), COALESCE(flash_file, ''),
       COALESCE(flash_sha256, ''), COALESCE(eeprom_file, ''), COALESCE(eeprom_sha256, ''),
       CASE WHEN serial_number IS NULL THEN ''
            ELSE lpad(upper(to_hex(serial_number)), serial_digits, '0') END,
       result, COALESCE(message, ''),
       COALESCE(to_char(seconds, 'FM9999999990.000'), ''),
       product, station
  FROM flashet_run
 WHERE $1::text IS NULL OR product = $1
 ORDER BY claimed_at, serial_number, run_id
)sql";

}  // namespace flashet::pg
