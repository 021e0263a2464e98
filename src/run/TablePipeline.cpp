#include "run/TablePipeline.h"

#include <exception>
#include <optional>
#include <string>

#include "model/RowReader.h"
#include "model/Text.h"

namespace dtg {

namespace {

// The INSERT of one table, prepared once. Should it not prepare, every row fails with that
// error, as a statement text run per row would.
class RowWriter {
  public:
    RowWriter(Database& ksv, const TableSpec& table) {
        try {
            insert = ksv.prepare(insertSql(table));
        } catch (...) {
            prepareError = currentExceptionText();
        }
        int parameter = 0;
        for (const ColumnSpec& column : table.columns) {
            parameters.push_back(column.role == ColumnRole::Omitted ? 0 : ++parameter);
        }
    }

    // The parameter of a column (reading order), 0 for an omitted one.
    int parameter(std::size_t column) const { return parameters[column]; }
    bool ready() const { return insert.valid(); }
    Statement& statement() { return insert; }

    // Runs the bound row and counts it.
    void write(TableReport& report) {
        std::string error = prepareError;
        if (insert.valid()) {
            try {
                insert.step();
                insert.reset();
                ++report.written;
                return;
            } catch (...) {
                error = currentExceptionText();
            }
        }
        if (report.failed == 0) {
            report.firstWriteError = error;
        }
        ++report.failed;
    }

  private:
    Statement insert;
    std::string prepareError;
    std::vector<int> parameters;
};

// The progress of one table: the counter starts at 1 and moves with each row written.
class Progress {
  public:
    Progress(FormView& view_, int64_t rows) : view(view_) {
        view.setProgressMax(static_cast<int32_t>(rows));
    }
    // Back to 0 when the table is done; a table left by an exception keeps its position.
    ~Progress() {
        if (std::uncaught_exceptions() == 0) {
            try {
                view.setProgressPosition(0);
            } catch (...) {
            }
        }
    }
    void beforeRow() {
        if (counter % 10 == 0) {
            view.setProgressPosition(counter);
        }
    }
    void afterRow() { ++counter; }

  private:
    FormView& view;
    int32_t counter = 1;
};

int64_t countRows(Database& dtg, const TableSpec& table, ReadStats& stats) {
    try {
        return parseInt32(dtg.queryText(countSql(table)).c_str());
    } catch (...) {
        rethrowReadFailure(&stats);
    }
}

}  // namespace

void streamTable(Database& dtg, Database& ksv, const TableSpec& table, const RowKeys& keys,
                 TableReport& report, FormView& view) {
    report.dtg = ReadStats{};
    const int64_t rows = countRows(dtg, table, report.dtg);
    Statement select;
    bool more = false;
    try {
        select = dtg.prepare(selectSql(table));
        more = select.step();
    } catch (...) {
        rethrowReadFailure(&report.dtg);
    }
    Progress progress(view, rows);
    if (!more) {
        return;
    }
    ReadStats& stats = report.dtg;
    std::optional<ColumnReader> reader;
    try {
        reader.emplace(select, table);
    } catch (...) {
        stats.stoppedEarly = true;
        stats.stopReason = currentExceptionText();
        return;
    }
    RowWriter writer(ksv, table);
    Statement& insert = writer.statement();
    const std::size_t columns = table.columns.size();
    while (more) {
        try {
            for (std::size_t i = 0; i < columns; ++i) {
                const ColumnSpec& column = table.columns[i];
                const int parameter = writer.parameter(i);
                if (column.kind == ColumnKind::Text) {
                    const std::string_view value = reader->text(i);
                    if (parameter != 0 && writer.ready()) {
                        insert.bindText(parameter, value);
                    }
                    continue;
                }
                int32_t value = reader->integer(i);
                if (column.role == ColumnRole::NewKey) {
                    value = keys.newKey(value);
                } else if (column.role == ColumnRole::WorkKey) {
                    value = keys.works != nullptr ? keys.works->find(value) : -1;
                }
                if (parameter != 0 && writer.ready()) {
                    insert.bindInteger(parameter, value);
                }
            }
        } catch (...) {
            stats.stoppedEarly = true;
            stats.stopReason = currentExceptionText();
            return;
        }
        ++stats.rowsRead;
        stats.valuesCut += reader->takeCuts();
        progress.beforeRow();
        writer.write(report);
        progress.afterRow();
        try {
            more = select.step();
        } catch (...) {
            rethrowReadFailure(&report.dtg);
        }
    }
}

void writeQueue(Database& ksv, const TableSpec& table, const std::vector<QueuedRow>& queue,
                TableReport& report, FormView& view) {
    Progress progress(view, static_cast<int64_t>(queue.size()));
    RowWriter writer(ksv, table);
    Statement& insert = writer.statement();
    for (const QueuedRow& entry : queue) {
        if (!entry.insert) {
            ++report.reused;
            continue;
        }
        if (writer.ready()) {
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                const int parameter = writer.parameter(i);
                if (parameter == 0) {
                    continue;
                }
                if (table.columns[i].kind == ColumnKind::Text) {
                    insert.bindText(parameter, entry.row.texts[i]);
                } else {
                    insert.bindInteger(parameter, entry.row.numbers[i]);
                }
            }
        }
        progress.beforeRow();
        writer.write(report);
        progress.afterRow();
    }
}

}  // namespace dtg
