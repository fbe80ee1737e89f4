// The line database's schema, the program's own: created and upgraded by
// `quenzil-cli db init`, its version kept in the table schema_version.
//
//   series   name, start, step, width, form, address of the numbers written
//            into chips, and next: the next number never handed out (NULL
//            once the series' last number was)
//   numbers  each number handed out: reserved by a station (its name, host,
//            process and lease), committed to a chip, returned (its chip
//            failed: the next chip takes it) or burned (never used again)
//   log      one row per chip: the CSV log's columns, the station and the
//            series
#pragma once

#include <string>

class TPgConnection;

// The version this program creates.
constexpr int kLineSchemaVersion = 2;

// Brings the schema to `version` (the newest unless a test asks for an older
// one) in one transaction; running it again changes nothing. Two stations
// initialising at once take turns. Refuses a database that a newer program
// upgraded. `from` gets the version found (0: none).
bool InitLineSchema(TPgConnection& db, std::string& error, int version = kLineSchemaVersion, int* from = nullptr);

// The version of the schema in the database, 0 when there is none; -1 with
// the reason when it cannot be read.
int LineSchemaVersionOf(TPgConnection& db, std::string& error);

// True when the database holds this program's schema at its version; else
// false with what to do (`db init`).
bool CheckLineSchema(TPgConnection& db, std::string& error);
