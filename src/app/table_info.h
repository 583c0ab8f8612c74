// The make-up of a table: its header, its fields and its memo file, read without a
// conversion, as text and as a JSON object.
#pragma once

#include "app/json_lines.h"
#include "dbase/dbf_header.h"

#include <cstdint>
#include <string>

namespace merk {

// The memo file of a table as --info finds it.
struct TMemoFacts {
    TMemoLayout Layout = TMemoLayout::None; // by the table's version
    std::string File;                       // the file looked for (III and IV only)
    std::string OpenFailure;                // why it could not be opened; empty: it was
    bool NextFreeRead = false;
    std::uint32_t NextFree = 0;
    std::string NextFreeProblem; // why block 0 could not be read
    std::int64_t Blocks = 0;     // the file's size in blocks, a partial last one counted
};

// Everything --info says about a table; what could not be read has its reason in the
// `...Problem` beside it, said as the text says it.
struct TTableFacts {
    std::string Table; // the path as given
    std::string File;  // the file found, regardless of case
    TDbfHeader Header;
    bool DateValid = false;
    std::int64_t RecordsBySize = 0;
    std::string RecordsBySizeProblem;
    // The record where an end mark stands in place of the record's first byte (0: none).
    std::int64_t EndMark = 0;
    std::string FieldsProblem;
    TMemoFacts Memo;
    std::int64_t Deleted = 0;
    std::string DeletedProblem;
};

// Reads the make-up of the table at `path` (a .DBF file, found regardless of case, as a
// conversion finds it) into `facts`. False when the file or its header cannot be read at
// all; `failure` then holds one line (without its end) saying why. `memo`: the memo file's
// path, when it is not the table's with ".DBT".
bool ReadTableFacts(const std::string& path, TTableFacts& facts, std::string& failure,
                    const std::string& memo = {});

// The block of `Key: value` lines and the field table; its control bytes escaped.
std::string TableInfoText(const TTableFacts& facts);
// The same facts as the object of `--info --json` (docs/json.md).
TJson TableInfoJson(const TTableFacts& facts);

// ReadTableFacts and TableInfoText into `out`; when the table cannot be read, `out` holds the
// one line saying why, with its line end.
bool DescribeTable(const std::string& path, std::string& out);

} // namespace merk
