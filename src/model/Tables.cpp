/*
 * Describes the ten DTG tables as column lists (name, kind, field width, role) and builds from
 * them the SQL that reading and inserting run. Each table's filter and order go into
 * plainSelectSql, countSql, rowOrderSql and orderedRowsSql, and rowKeysSql decides which of the
 * two reading routes a table takes. insertSql skips Omitted columns, and insertParameters maps
 * every column to its placeholder in that statement, so both must come from the same TableSpec.
 * columnWithRole and columnNamed give a column's reading index, or -1.
 */
#include "model/Tables.h"

#include <array>

namespace dtg {

namespace {

// Integer columns carry width 0; only text columns are cut to a width.
constexpr ColumnSpec integer(std::string_view name, ColumnRole role = ColumnRole::Copy) {
    return {name, ColumnKind::Integer, 0, role};
}

// The width equals the size of the matching record array, e.g. GROUP_NAME 100 for groupName[100],
// so a value keeps at most 99 characters.
constexpr ColumnSpec text(std::string_view name, std::size_t width,
                          ColumnRole role = ColumnRole::Copy) {
    return {name, ColumnKind::Text, width, role};
}

constexpr ColumnSpec kGroupColumns[] = {
    integer("SEQ", ColumnRole::NewKey),
    integer("G_THREAD"),
    integer("G_DEPTH"),
    text("GROUP_NAME", 100),
};

// DRIVER_SEQ is read into the record but, being Omitted, is left out of the car INSERT; GROUP_SEQ
// at index 9 is the column found by the GroupKey role.
constexpr ColumnSpec kCarColumns[] = {
    integer("SEQ", ColumnRole::NewKey),
    text("CAR_TYPE", 50),
    text("CAR_NAME", 50),
    text("STOP_SPEED", 10),
    text("STOP_TIME", 30),
    text("ACCEL_SPEED", 10),
    text("DECEL_SPEED", 10),
    text("ECHO_SPEED", 10),
    text("ECHO_TIME", 10),
    integer("GROUP_SEQ", ColumnRole::GroupKey),
    integer("DRIVER_SEQ", ColumnRole::Omitted),
    text("REGIST_DATE", 30),
    text("UPDATE_DATE", 30),
};

constexpr ColumnSpec kDriverColumns[] = {
    integer("SEQ", ColumnRole::NewKey),
    text("DRIVER_NAME", 100),
    text("LICENSE_NUM", 50),
    text("LICENSE_REG_DATE", 30),
    text("LICENSE_LIMIT_DATE", 30),
    text("LICENSE_TYPE", 50),
    integer("GROUP_SEQ"),  // a new driver keeps the DTG value
    text("USE_FLAG", 10, ColumnRole::Omitted),
    text("REGIST_DATE", 30),
    text("UPDATE_DATE", 30),
};

constexpr ColumnSpec kWorkColumns[] = {
    integer("SEQ", ColumnRole::NewKey),
    text("CAR_NAME", 50),
    text("WORK_NAME", 50),
    text("REGIST_DATE", 30),
};

constexpr ColumnSpec kDriveFileColumns[] = {
    text("CAR_NAME", 50),         text("LICENSE_NUM", 50), text("START_TIME", 30),
    text("STOP_TIME", 30),        text("FILE_CREATE_TIME", 30),
    text("PRODUCT_NUM", 30),      integer("WORK_SEQ", ColumnRole::WorkKey),
};

// The eco-location and location tables share their first twenty columns, in the same order.
constexpr ColumnSpec kEcoLocationColumns[] = {
    text("VIN_NUM", 50),        text("CAR_TYPE", 10),       text("CAR_NAME", 50),
    text("LICENSE_NUM", 50),    text("PRODUCT_NUM", 30),    text("LONGITUDE", 30),
    text("LONGITUDE_POINT", 10), text("LATITUDE", 30),      text("LATITUDE_POINT", 10),
    text("ANGLE", 10),          text("VELOCITY", 10),       text("RPM", 30),
    text("SUM_DISTANCE", 30),   text("DAY_DISTANCE", 30),   text("MIN_DISTANCE", 30),
    text("EVENT_CODE", 10),     text("GPS_TIME", 30),       text("RECEIVE_TIME", 30),
    text("ADDRESS", 200),       integer("WORK_SEQ", ColumnRole::WorkKey),
};

// Built at compile time: the twenty shared columns are copied in order, so WORK_SEQ stays at index
// 19, and BRAKE, SECOND_DATA and FILE_STATUS follow at 20 to 22, as in _tagLocationFromDB.
constexpr std::array<ColumnSpec, 23> kLocationColumns = [] {
    std::array<ColumnSpec, 23> columns{};
    for (std::size_t i = 0; i < 20; ++i) {
        columns[i] = kEcoLocationColumns[i];
    }
    columns[20] = text("BRAKE", 10);
    columns[21] = text("SECOND_DATA", 1500);
    columns[22] = text("FILE_STATUS", 10);
    return columns;
}();

constexpr ColumnSpec kEventColumns[] = {
    text("CAR_NAME", 50),      text("LICENSE_NUM", 50),   text("START_TIME", 30),
    text("STOP_TIME", 30),     text("START_ADDRESS", 200), text("END_ADDRESS", 200),
    text("EVENT_CODE", 10),    text("DATA_VALUE1", 30),   text("DATA_VALUE2", 30),
    text("DATA_VALUE3", 30),   text("S_LATITUDE", 30),    text("S_LONGITUDE", 30),
    text("E_LATITUDE", 30),    text("E_LONGITUDE", 30),
    integer("WORK_SEQ", ColumnRole::WorkKey), text("PRODUCT_NUM", 30),
};

constexpr ColumnSpec kFuelColumns[] = {
    integer("SEQ", ColumnRole::NewKey),
    text("CAR_NAME", 50),
    text("FUEL_DATE", 30),
    text("FUEL_TIME", 30),
    text("FUEL_AMOUNT", 10),
    text("REGIST_DATE", 30),
    text("UPDATE_DATE", 30),
};

constexpr ColumnSpec kLogCorrectionColumns[] = {
    text("CAR_NAME", 50),
    text("BEFORE_GPS_TIME", 30),
    text("AFTER_GPS_TIME", 30),
    integer("WORK_SEQ", ColumnRole::WorkKey),
    text("FILE_NAME", 100),
};

// tableSpec indexes this array by the TableId value, so the entries must stay in TableId order.
// The third field is a WHERE filter (empty for none) and the fourth the ORDER BY; only the
// drive-file table filters, dropping rows whose WORK_SEQ is -1.
constexpr TableSpec kTables[kTableCount] = {
    {TableId::Group, "TBL_GROUP_INFO", "", "G_THREAD DESC", kGroupColumns},
    {TableId::Driver, "TBL_DRIVER_INFO", "", "REGIST_DATE ASC", kDriverColumns},
    {TableId::Car, "TBL_CAR_INFO", "", "SEQ ASC", kCarColumns},
    {TableId::Work, "TBL_WORK_INFO", "", "SEQ ASC", kWorkColumns},
    {TableId::DriveFile, "TBL_DRIVE_INFO_FILE", "WORK_SEQ <> -1", "WORK_SEQ ASC",
     kDriveFileColumns},
    {TableId::EcoLocation, "TBL_ECO_LOCATION", "", "GPS_TIME, WORK_SEQ ASC",
     kEcoLocationColumns},
    {TableId::Event, "TBL_EVENT_DATA", "", "WORK_SEQ ASC", kEventColumns},
    {TableId::Fuel, "TBL_FUEL_AMOUNT", "", "REGIST_DATE ASC", kFuelColumns},
    {TableId::LogCorrection, "TBL_LOG_CORRECTION", "", "WORK_SEQ ASC", kLogCorrectionColumns},
    {TableId::Location, "TBL_LOG_LOCATION", "", "GPS_TIME, WORK_SEQ ASC", kLocationColumns},
};

// For the drive-file table this gives " FROM TBL_DRIVE_INFO_FILE WHERE WORK_SEQ <> -1"; for the
// others just " FROM " and the name.
std::string fromClause(const TableSpec& table) {
    std::string sql = " FROM ";
    sql += table.name;
    if (!table.where.empty()) {
        sql += " WHERE ";
        sql += table.where;
    }
    return sql;
}

}  // namespace

const TableSpec& tableSpec(TableId table) {
    return kTables[static_cast<std::size_t>(table)];
}

const char* tableName(TableId table) {
    return tableSpec(table).name.data();
}

// rowid is appended as a last sort key so that rows equal under orderBy still get one fixed order.
// The temporary table's own rowid then records that order, and orderedRowsSql sorts by it.
std::string rowOrderSql(const TableSpec& table, std::string_view order) {
    return "INSERT INTO temp." + std::string(order) + "(key) SELECT rowid" + fromClause(table) +
           " ORDER BY " + std::string(table.orderBy) + ", rowid";
}

// CROSS JOIN keeps the temporary table as SQLite's outer loop, so rows come out in key order, each
// looked up by its rowid. A key whose row cannot be found drops out of the result, which
// TableCursor counts as missing.
std::string orderedRowsSql(const TableSpec& table, std::string_view order) {
    return "SELECT t.* FROM temp." + std::string(order) + " AS o CROSS JOIN " +
           std::string(table.name) + " AS t ON t.rowid = o.key ORDER BY o.rowid";
}

std::string plainSelectSql(const TableSpec& table) {
    return "SELECT *" + fromClause(table) + " ORDER BY " + std::string(table.orderBy);
}

// Yields 1 only for an ordinary table in main (not a view, not WITHOUT ROWID) with no column named
// rowid, since such a column would hide the real rowid that the key route reads.
std::string rowKeysSql(const TableSpec& table) {
    const std::string name(table.name);
    return "SELECT EXISTS (SELECT 1 FROM pragma_table_list WHERE schema = 'main' AND name = '" +
           name +
           "' COLLATE NOCASE AND type = 'table' AND wr = 0) AND NOT EXISTS (SELECT 1 FROM "
           "pragma_table_info('" +
           name + "') WHERE name = 'rowid' COLLATE NOCASE)";
}

// Uses the same FROM and WHERE as plainSelectSql, so the count matches the rows that SELECT
// returns.
std::string countSql(const TableSpec& table) {
    return "SELECT COUNT(*)" + fromClause(table);
}

std::string insertSql(const TableSpec& table) {
    std::string columns;
    std::string values;
    for (const ColumnSpec& column : table.columns) {
        if (column.role == ColumnRole::Omitted) {
            continue;
        }
        if (!columns.empty()) {
            columns += ", ";
            values += ", ";
        }
        columns += column.name;
        values += '?';
    }
    return "INSERT INTO " + std::string(table.name) + " (" + columns + ") VALUES (" + values + ")";
}

// Car table: indexes 0 to 9 get parameters 1 to 10, DRIVER_SEQ at index 10 gets 0, and indexes 11
// and 12 get 11 and 12.
std::vector<int> insertParameters(const TableSpec& table) {
    std::vector<int> parameters;
    int parameter = 0;
    for (const ColumnSpec& column : table.columns) {
        parameters.push_back(column.role == ColumnRole::Omitted ? 0 : ++parameter);
    }
    return parameters;
}

// Returns the first column with the role; tables without one, such as the location tables for
// NewKey, give -1.
int columnWithRole(const TableSpec& table, ColumnRole role) {
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].role == role) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int columnNamed(const TableSpec& table, std::string_view name) {
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace dtg
