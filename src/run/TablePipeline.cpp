#include "run/TablePipeline.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/RowReader.h"
#include "model/Text.h"
#include "db/Messages.h"

namespace dtg {

namespace {

// Failures that belong to the row being written: the row is counted as not written and the
// table goes on. Any other failure (a full disk, a lock, no permission, I/O, memory, a damaged
// file) is the run's and stops it.
bool belongsToRow(const SqliteException& e) {
    constexpr int32_t kTooBig = 18;
    constexpr int32_t kConstraint = 19;
    constexpr int32_t kMismatch = 20;
    return e.errorCode() == kConstraint || e.errorCode() == kMismatch || e.errorCode() == kTooBig;
}

// The INSERT of one table, prepared once; a statement that does not prepare stops the run.
class RowWriter {
  public:
    RowWriter(Database& ksv_, const TableSpec& table)
        : ksv(ksv_), insert(ksv_.prepare(insertSql(table))), parameters(insertParameters(table)) {}

    // The parameter of a column (reading order), 0 for an omitted one.
    int parameter(std::size_t column) const { return parameters[column]; }
    Statement& statement() { return insert; }

    // Runs the bound row and counts it; throws what stops the run.
    void write(TableReport& report) {
        try {
            insert.step();
            insert.reset();
            ++report.written;
            return;
        } catch (const SqliteException& e) {
            if (!belongsToRow(e)) {
                throw;
            }
            if (report.failed == 0) {
                report.firstWriteError = e.what();
            }
            ++report.failed;
        }
        // A conflict clause of the KSV schema may have rolled the whole transaction back; every
        // row after it would then commit on its own.
        if (!ksv.inTransaction()) {
            throw SqliteException(kDbLayerError, std::string(msg::kRolledBackBySqlite) + "\r\n" +
                                                     report.firstWriteError);
        }
    }

  private:
    Database& ksv;
    Statement insert;
    std::vector<int> parameters;
};

// The progress of one table: the status publishes the table's rows at its start, the rows
// carried as they go and the table's end. A stop asked for ends the table before its next row.
class Progress {
  public:
    Progress(RunStatus& status_, TableId id, int64_t rows) : status(status_) {
        status.table(id, rows);
    }
    // A table left by an exception has not ended.
    ~Progress() {
        if (std::uncaught_exceptions() == 0) {
            status.tableEnded();
        }
    }
    void beforeRow() { status.checkStop(); }
    void afterRow() {
        status.rows(counter);
        ++counter;
    }

  private:
    RunStatus& status;
    int64_t counter = 1;
};

int64_t countRows(Database& dtg, const TableSpec& table, ReadStats& stats) {
    try {
        return parseInt32(dtg.queryText(countSql(table)).c_str());
    } catch (...) {
        rethrowReadFailure(&stats);
    }
}

}  // namespace

namespace {

// One value of a row on its way from the reading thread to the writing thread.
struct BoundValue {
    int64_t number;   // an integer
    uint32_t offset;  // a text: its bytes in the batch's text
    uint32_t length;
    bool isText;
};

// Rows travel in batches, so that the two threads meet once per batch rather than once per row.
struct Batch {
    static constexpr std::size_t kRows = 256;
    std::vector<BoundValue> values;  // row after row, the bound columns of each
    std::string text;                // the texts of all of them, back to back
    std::size_t rows = 0;

    void clear() {
        values.clear();
        text.clear();
        rows = 0;
    }
};

// The two threads' meeting point: full batches one way, emptied ones back. Bounded, so that a
// reader faster than the writer waits instead of filling memory.
class BatchChannel {
  public:
    static constexpr std::size_t kBatches = 4;

    BatchChannel() {
        for (std::size_t i = 0; i < kBatches; ++i) {
            empty.push_back(std::make_unique<Batch>());
        }
    }

    // Reader: an empty batch, or null once the writer has stopped.
    std::unique_ptr<Batch> takeEmpty() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return stopped || !empty.empty(); });
        if (stopped) {
            return nullptr;
        }
        std::unique_ptr<Batch> batch = std::move(empty.front());
        empty.pop_front();
        return batch;
    }
    void sendFull(std::unique_ptr<Batch> batch) {
        std::lock_guard lock(mutex);
        full.push_back(std::move(batch));
        changed.notify_all();
    }
    // Reader: no more rows; `failure` is what ended the read, if it failed.
    void finish(std::exception_ptr failure) {
        std::lock_guard lock(mutex);
        readFailure = std::move(failure);
        finished = true;
        changed.notify_all();
    }
    // Reader: the SELECT has its first row (or none) and gives `rows` rows; `leftOut` more are
    // left out by the table's rule.
    void started(bool hasRows, int64_t rows, int64_t leftOut) {
        std::lock_guard lock(mutex);
        startedWithRows = hasRows;
        counted = {rows, leftOut};
        hasStarted = true;
        changed.notify_all();
    }

    // Writer: waits for the SELECT's first step; false when it has no rows or failed.
    bool waitForStart() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return hasStarted || finished; });
        return hasStarted && startedWithRows;
    }
    // Writer, once started: the rows the SELECT gives, and those the rule leaves out.
    std::pair<int64_t, int64_t> rowCounts() {
        std::lock_guard lock(mutex);
        return counted;
    }
    // Writer: the next full batch, or null when the reader has finished and all are taken.
    std::unique_ptr<Batch> takeFull() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return finished || !full.empty(); });
        if (full.empty()) {
            return nullptr;
        }
        std::unique_ptr<Batch> batch = std::move(full.front());
        full.pop_front();
        return batch;
    }
    void returnEmpty(std::unique_ptr<Batch> batch) {
        batch->clear();
        std::lock_guard lock(mutex);
        empty.push_back(std::move(batch));
        changed.notify_all();
    }
    // Writer: stop the reader (it leaves at its next batch).
    void stop() {
        std::lock_guard lock(mutex);
        stopped = true;
        changed.notify_all();
    }
    std::exception_ptr failure() {
        std::lock_guard lock(mutex);
        return readFailure;
    }

  private:
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::unique_ptr<Batch>> empty;
    std::deque<std::unique_ptr<Batch>> full;
    std::pair<int64_t, int64_t> counted{0, 0};
    bool hasStarted = false;
    bool startedWithRows = false;
    bool finished = false;
    bool stopped = false;
    std::exception_ptr readFailure;
};

// The reading side of a streamed table: its rows read in order from the DTG database, each taken by
// the reading rules, its keys given, and its values packed for the writer. Runs on its own thread
// and never throws: what ends the read goes to the channel or into `stats`.
void readTableRows(Database& dtg, const TableSpec& table, ReadAhead* ahead, const RowKeys& keys,
                   const std::vector<int>& parameters, BatchChannel& channel, ReadStats& stats) {
    std::exception_ptr failure;
    try {
        const std::unique_ptr<TableCursor> read =
            ahead != nullptr ? ahead->take(stats)
                             : std::make_unique<TableCursor>(dtg, table, stats);
        TableCursor& cursor = *read;
        int64_t leftOut = 0;
        if (!table.where.empty()) {
            // Rows the table's own rule leaves out are not lost; they are only counted.
            TableSpec whole = table;
            whole.where = {};
            leftOut = countRows(dtg, whole, stats) - cursor.rows();
        }
        channel.started(cursor.hasRow(), cursor.rows(), leftOut);
        if (!cursor.hasRow() || !cursor.findColumns()) {
            channel.finish(nullptr);
            return;
        }
        ColumnReader& reader = cursor.columns();
        const std::size_t columns = table.columns.size();
        bool stop = false;
        while (cursor.hasRow() && !stop) {
            std::unique_ptr<Batch> batch = channel.takeEmpty();
            if (!batch) {
                break;  // the writer has stopped
            }
            while (cursor.hasRow() && batch->rows < Batch::kRows && !stop) {
                const std::size_t firstValue = batch->values.size();
                try {
                    for (std::size_t i = 0; i < columns; ++i) {
                        const ColumnSpec& column = table.columns[i];
                        if (column.kind == ColumnKind::Text) {
                            const std::string_view value = reader.text(i);
                            if (parameters[i] != 0) {
                                batch->values.push_back(
                                    {0, static_cast<uint32_t>(batch->text.size()),
                                     static_cast<uint32_t>(value.size()), true});
                                batch->text.append(value);
                            }
                            continue;
                        }
                        int32_t value = reader.integer(i);
                        if (column.role == ColumnRole::NewKey) {
                            value = keys.newKey(value);
                        } else if (column.role == ColumnRole::WorkKey) {
                            value = keys.works != nullptr ? keys.works->find(value) : -1;
                        }
                        if (parameters[i] != 0) {
                            batch->values.push_back({value, 0, 0, false});
                        }
                    }
                } catch (...) {
                    // The row cannot be taken: the read ends quietly with the rows before it.
                    batch->values.resize(firstValue);
                    cursor.stopHere();
                    stop = true;
                    break;
                }
                ++batch->rows;
                try {
                    cursor.next();
                } catch (...) {
                    failure = std::current_exception();
                    stop = true;
                }
            }
            channel.sendFull(std::move(batch));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    channel.finish(failure);
}

// Stops and joins the reading thread on every way out of the writer, exceptions included.
class ReaderThread {
  public:
    ReaderThread(BatchChannel& channel_, std::thread thread_)
        : channel(channel_), thread(std::move(thread_)) {}
    ~ReaderThread() { join(); }
    void join() {
        if (thread.joinable()) {
            channel.stop();
            thread.join();
        }
    }

  private:
    BatchChannel& channel;
    std::thread thread;
};

// Reading the DTG rows and writing the KSV rows overlap: the SELECT is stepped on a thread of its
// own while this thread binds and inserts. Each connection is only ever used by one thread at a
// time.
void streamRows(Database& dtg, const TableSpec& table, ReadAhead* ahead, Database& ksv,
                const RowKeys& keys, TableReport& report, RunStatus& status) {
    report.dtg = ReadStats{};
    const std::vector<int> parameters = insertParameters(table);
    const auto perRow = static_cast<std::size_t>(
        std::count_if(parameters.begin(), parameters.end(), [](int p) { return p != 0; }));
    ReadStats stats;
    // What was read reaches the report on every way out, a stop or a failed write included: it
    // is handed over once the reader has been joined (`reader` goes first).
    struct HandOver {
        ReadStats& from;
        ReadStats& to;
        ~HandOver() { to = std::move(from); }
    } handOver{stats, report.dtg};
    BatchChannel channel;
    ReaderThread reader(
        channel, std::thread(readTableRows, std::ref(dtg), std::cref(table), ahead, std::cref(keys),
                             std::cref(parameters), std::ref(channel), std::ref(stats)));
    // Until the first row comes, the table's keys are being sorted.
    status.sorting(table.id);
    const bool hasRows = channel.waitForStart();
    if (!hasRows && channel.failure()) {
        reader.join();
        std::rethrow_exception(channel.failure());
    }
    // The sorted keys counted the rows, before the first is written.
    const auto [rows, leftOut] = channel.rowCounts();
    report.leftOutByRule = leftOut;
    Progress progress(status, table.id, rows);
    std::optional<RowWriter> writer;
    while (std::unique_ptr<Batch> batch = channel.takeFull()) {
        if (!writer) {
            writer.emplace(ksv, table);
        }
        Statement& insert = writer->statement();
        for (std::size_t row = 0; row < batch->rows; ++row) {
            for (std::size_t i = 0; i < perRow; ++i) {
                const BoundValue& value = batch->values[row * perRow + i];
                const int index = static_cast<int>(i) + 1;
                if (value.isText) {
                    insert.bindText(
                        index, std::string_view(batch->text).substr(value.offset, value.length));
                } else {
                    insert.bindInteger(index, value.number);
                }
            }
            progress.beforeRow();
            writer->write(report);
            progress.afterRow();
        }
        channel.returnEmpty(std::move(batch));
    }
    reader.join();
    if (std::exception_ptr failure = channel.failure()) {
        std::rethrow_exception(failure);
    }
}

}  // namespace

void streamTable(Database& dtg, Database& ksv, const TableSpec& table, const RowKeys& keys,
                 TableReport& report, RunStatus& status) {
    streamRows(dtg, table, nullptr, ksv, keys, report, status);
}

ReadAhead::ReadAhead(Database& dtg, const TableSpec& table) : connection(dtg), tableToRead(table) {
    thread = std::thread([this] {
        try {
            cursor = std::make_unique<TableCursor>(connection, tableToRead, stats);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
}

ReadAhead::~ReadAhead() {
    if (!thread.joinable()) {
        return;
    }
    // An interrupt that comes before the sort's statement starts is lost; it is repeated until
    // the thread is done.
    while (!done) {
        connection.interrupt();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    thread.join();
    cursor.reset();
    // An interrupt may also have met the statements that undo the sort, leaving its savepoint
    // open; the connection is left as it was found.
    if (connection.inTransaction()) {
        try {
            connection.execute("ROLLBACK;");
        } catch (...) {
        }
    }
}

std::unique_ptr<TableCursor> ReadAhead::take(ReadStats& into) {
    if (thread.joinable()) {
        thread.join();
    }
    if (failure) {
        into = std::move(stats);
        std::rethrow_exception(failure);
    }
    cursor->moveStatsTo(into);
    return std::move(cursor);
}

void streamTable(ReadAhead& ahead, Database& ksv, const RowKeys& keys, TableReport& report,
                 RunStatus& status) {
    streamRows(ahead.database(), ahead.table(), &ahead, ksv, keys, report, status);
}

void writeQueue(Database& ksv, const TableSpec& table, const std::vector<QueuedRow>& queue,
                TableReport& report, RunStatus& status) {
    Progress progress(status, table.id, static_cast<int64_t>(queue.size()));
    std::optional<RowWriter> writer;  // prepared for the first row to write
    for (const QueuedRow& entry : queue) {
        if (!entry.insert) {
            ++report.reused;
            continue;
        }
        if (!writer) {
            writer.emplace(ksv, table);
        }
        Statement& insert = writer->statement();
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            const int parameter = writer->parameter(i);
            if (parameter == 0) {
                continue;
            }
            if (table.columns[i].kind == ColumnKind::Text) {
                insert.bindText(parameter, entry.row.texts[i]);
            } else {
                insert.bindInteger(parameter, entry.row.numbers[i]);
            }
        }
        progress.beforeRow();
        writer->write(report);
        progress.afterRow();
    }
}

}  // namespace dtg
