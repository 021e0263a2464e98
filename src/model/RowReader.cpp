#include "model/RowReader.h"

#include <climits>
#include <exception>
#include <optional>
#include <utility>

#include "model/Text.h"

namespace dtg {

ColumnReader::ColumnReader(const Statement& statement_, const TableSpec& table_)
    : statement(statement_), table(table_), scratch(table_.columns.size()) {
    index.reserve(table.columns.size());
    for (const ColumnSpec& column : table.columns) {
        const int found = statement.columnIndex(column.name);
        if (found < 0) {
            throw SqliteException(kDbLayerError, "Invalid field name requested");
        }
        index.push_back(found);
    }
}

int32_t ColumnReader::integer(std::size_t column) const {
    const int i = index[column];
    if (statement.columnType(i) == ValueType::Integer) {
        // The same value parseInt32 takes from the decimal text, without the text.
        const int64_t value = statement.columnInteger(i);
        return value > INT32_MAX ? INT32_MAX
                                 : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
    }
    return parseInt32(statement.columnText(i));
}

std::string_view ColumnReader::text(std::size_t column) {
    bool cut = false;
    const std::string_view value = textValue(statement.columnText(index[column]),
                                             table.columns[column].width, scratch[column], units,
                                             cut);
    cuts += cut ? 1 : 0;
    return value;
}

void rethrowReadFailure(ReadStats* stats) {
    std::string cause = currentExceptionText();
    if (stats != nullptr) {
        stats->stoppedEarly = true;
        stats->stopReason = cause;
    }
    throw SqliteException(kDbLayerError, "Null statement handle\r\n" + cause);
}

namespace {

// Records why a read stopped. Called inside a catch handler; never throws.
void noteStop(ReadStats& stats) noexcept {
    stats.stoppedEarly = true;
    stats.stopReason = currentExceptionText();
}

}  // namespace

std::vector<Row> readRows(Database& db, const TableSpec& table, ReadStats& stats) {
    stats = ReadStats{};
    std::vector<Row> rows;
    Statement select;
    bool more = false;
    try {
        select = db.prepare(selectSql(table));
        more = select.step();
    } catch (...) {
        rethrowReadFailure(&stats);
    }
    if (!more) {
        return rows;
    }
    std::optional<ColumnReader> reader;
    try {
        reader.emplace(select, table);
    } catch (...) {
        noteStop(stats);
        return rows;
    }
    const std::size_t count = table.columns.size();
    while (more) {
        try {
            Row row;
            row.numbers.resize(count);
            row.texts.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                if (table.columns[i].kind == ColumnKind::Integer) {
                    row.numbers[i] = reader->integer(i);
                } else {
                    row.texts[i] = reader->text(i);
                }
            }
            rows.push_back(std::move(row));
        } catch (...) {
            noteStop(stats);
            return rows;
        }
        ++stats.rowsRead;
        stats.valuesCut += reader->takeCuts();
        try {
            more = select.step();
        } catch (...) {
            rethrowReadFailure(&stats);
        }
    }
    return rows;
}

}  // namespace dtg
