// The ten tables of the DTG and KSV databases as this program reads and writes them, kept in one
// place. Each description holds the table's name, the SELECT that reads it (the same text on
// both databases) and its columns in reading order with their kind, field width and role. The
// INSERT and the row count are derived from it, so no second list of columns exists anywhere.
//
// The descriptions are constants with static storage; nothing here throws but std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dtg {

// The ten tables, in the order of the integration phases.
enum class TableId : int {
    Group,
    Driver,
    Car,
    Work,
    DriveFile,
    EcoLocation,
    Event,
    Fuel,
    LogCorrection,
    Location,
};
inline constexpr std::size_t kTableCount = 10;

enum class ColumnKind { Integer, Text };

// What a column's value becomes in the KSV row.
enum class ColumnRole {
    Copy,      // the value as read
    NewKey,    // SEQ: the key this row gets in the KSV database
    WorkKey,   // WORK_SEQ: the KSV key of the work it names, or -1
    GroupKey,  // a car's GROUP_SEQ: the KSV key of its group, or -1
    Omitted,   // read, but left to the KSV column's default
};

struct ColumnSpec {
    std::string_view name;  // upper-case column name, compared exactly; the same in both
    ColumnKind kind;
    // Text: the field width N in UTF-16 units; a value keeps at most N - 1 of them.
    std::size_t width;
    ColumnRole role;
};

struct TableSpec {
    TableId id;
    std::string_view name;
    std::string_view where;    // the SELECT's filter, or empty
    std::string_view orderBy;  // the SELECT's order
    std::span<const ColumnSpec> columns;
};

const TableSpec& tableSpec(TableId table);
// Name of the table in the databases, e.g. "TBL_GROUP_INFO".
const char* tableName(TableId table);

// The table's rows are read in two steps, so that only the keys are sorted, not whole rows.
// "INSERT INTO temp.<order>(key) SELECT rowid FROM <name>[ WHERE <where>] ORDER BY <orderBy>,
// rowid" writes the rows' keys in their order to a temporary table <order> (rowid, key), and
// "SELECT t.* FROM temp.<order> AS o CROSS JOIN <name> AS t ON t.rowid = o.key ORDER BY o.rowid"
// gives the rows in that order, its ORDER BY met by the scan of <order> without a sort. Rows
// that tie on <orderBy> keep the order in which the table holds them, as a stable sort of a
// plain scan gives it; rowid settles them, because SQLite's sorter does not keep ties in order
// once it sorts on threads.
std::string rowOrderSql(const TableSpec& table, std::string_view order);
std::string orderedRowsSql(const TableSpec& table, std::string_view order);
// "SELECT * FROM <name>[ WHERE <where>] ORDER BY <orderBy>": the table's rows in their order by
// one statement, for a table whose rows have no keys of their own to sort (see rowKeysSql).
std::string plainSelectSql(const TableSpec& table);
// One row, one column: 1 when <name> is an ordinary table of the file whose rows have their own
// rowid (not a view, a virtual table or a table WITHOUT ROWID, and no column named rowid hides
// it), so that its keys can be sorted and its rows found again by them; 0 otherwise.
std::string rowKeysSql(const TableSpec& table);
// "SELECT COUNT(*) FROM <name>[ WHERE <where>]": the rows the SELECT gives.
std::string countSql(const TableSpec& table);
// "INSERT INTO <name> (<columns not omitted>) VALUES (?, ...)", columns in reading order.
std::string insertSql(const TableSpec& table);
// For each column in reading order, its parameter in insertSql (from 1), or 0 when omitted.
std::vector<int> insertParameters(const TableSpec& table);
// Index (in reading order) of the column with `role`, or -1.
int columnWithRole(const TableSpec& table, ColumnRole role);
int columnNamed(const TableSpec& table, std::string_view name);

}  // namespace dtg
