-- The production store of a Flashet line. Run as one script (one transaction) whenever a
-- counter is created; every statement leaves an existing schema as it is.

CREATE TABLE IF NOT EXISTS flashet_schema (
  version integer PRIMARY KEY
);
INSERT INTO flashet_schema (version) VALUES (1) ON CONFLICT DO NOTHING;

-- One counter per product: next_serial is the next number a claim without a request gets;
-- numbers above last_serial are never issued.
CREATE TABLE IF NOT EXISTS flashet_counter (
  product     text PRIMARY KEY,
  next_serial bigint NOT NULL,
  last_serial bigint NOT NULL
);

-- One row per run: made by its claim (result 'claimed'), finished with its outcome. A run that
-- claimed nothing has no serial number.
CREATE TABLE IF NOT EXISTS flashet_run (
  run_id        text PRIMARY KEY,
  product       text NOT NULL,
  station       text NOT NULL,
  serial_number bigint,
  serial_digits integer NOT NULL DEFAULT 8,
  claimed_at    timestamptz NOT NULL DEFAULT now(),
  result        text NOT NULL DEFAULT 'claimed' CHECK (result IN ('claimed', 'ok', 'failed')),
  time          timestamptz,
  program       text,
  programmer    text,
  device        text,
  signature     text,
  operations    text,
  flash_file    text,
  flash_sha256  text,
  eeprom_file   text,
  eeprom_sha256 text,
  message       text,
  seconds       double precision,
  UNIQUE (product, serial_number)
);
