// Reconciliation of the small tables against the KSV database: a DTG group, driver or car that
// the KSV database already holds is reused; every other one is queued for insertion under the
// next free SEQ (groups also get a place in the KSV group tree). Each reconciler owns its KSV
// rows, hashed for lookup, and its queue.
//
// Queued rows are KSV rows in the table's reading layout: SEQ, and a car's GROUP_SEQ, already
// hold their KSV keys. reconcile() answers false when the row was left out; it leaves the
// reconciler as it was then.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db/Database.h"
#include "model/RowReader.h"

namespace dtg {

struct QueuedRow {
    Row row;      // the KSV row to insert, or the matching KSV row when reused
    bool insert;  // false: reused, nothing to write
};

class GroupReconciler {
  public:
    // `ksvGroups` in reading order (highest thread first); the next keys as queried. Threads are
    // placed in 64 bits, so that one past the 32-bit range is seen (highestThread) rather than
    // wrapped.
    GroupReconciler(Database& ksv, std::vector<Row> ksvGroups, int32_t nextSeq, int64_t nextThread);

    // DTG groups must come highest thread first, so that each top-level group is met before the
    // groups of its block.
    bool reconcile(const Row& group);
    const std::vector<QueuedRow>& queue() const { return queued; }
    // The KSV key of the DTG group `dtgSeq` (its first queue entry), or -1.
    int32_t ksvSeqOf(int32_t dtgSeq) const;
    // The highest thread a new group was placed at, or nothing when no group is new.
    std::optional<int64_t> highestThread() const { return highest; }

  private:
    void push(const Row& group, int64_t thread);

    Database& ksv;
    std::vector<Row> ksvGroups;
    std::unordered_map<std::string, std::size_t> ksvByDepthAndName;  // first in reading order
    std::vector<QueuedRow> queued;
    std::unordered_map<int32_t, int32_t> ksvSeqByDtgSeq;
    int32_t nextSeq;
    int64_t nextThread;
    bool topLevelGiven = false;  // a new top-level group has taken nextThread
    bool parentInKsv = true;     // the block being filled belongs to a stored group
    int64_t newBlockThread = 0;  // last thread given in a new block
    int32_t ksvParentThread = 0;
    // Last thread this run gave below each stored top-level group, by the head's thread.
    std::map<int32_t, int64_t> ksvBlockLastThread;
    std::optional<int64_t> highest;
};

// Drivers match by DRIVER_NAME and LICENSE_NUM, cars by CAR_TYPE and CAR_NAME: the first KSV row
// in reading order wins. A new car's GROUP_SEQ becomes its group's KSV key; a new driver keeps
// its DTG GROUP_SEQ.
class DriverCarReconciler {
  public:
    DriverCarReconciler(TableId table, std::vector<Row> ksvRows, int32_t nextSeq,
                        const GroupReconciler* groups);

    bool reconcile(const Row& row);
    const std::vector<QueuedRow>& queue() const { return queued; }

  private:
    std::string keyOf(const Row& row) const;

    const TableSpec& table;
    std::vector<Row> ksvRows;
    std::unordered_map<std::string, std::size_t> ksvByKey;
    std::vector<QueuedRow> queued;
    int32_t nextSeq;
    const GroupReconciler* groups;  // cars only
    int seqColumn;
    int groupColumn;  // cars: GROUP_SEQ; -1 for drivers
    int firstKeyColumn;
    int secondKeyColumn;
};

// Work keys: every DTG work gets the next key from the KSV database's first free one, in reading
// order; where two works share a SEQ, the first one read keeps it.
class WorkKeys {
  public:
    // What find() answers for a work that was left out: its rows are left out with it. Never a
    // key (keys are 1 .. 2147483647) and never the -1 of a work that does not exist.
    static constexpr int32_t kLeftOut = INT32_MIN;

    explicit WorkKeys(int32_t firstKey) : next(firstKey) {}
    int32_t assign(int32_t dtgSeq);
    // The DTG work `dtgSeq` is not carried (it takes no key); as with assign, the first work
    // read with that SEQ decides.
    void leaveOut(int32_t dtgSeq);
    // The KSV key of the DTG work `dtgSeq`, kLeftOut, or -1.
    int32_t find(int32_t dtgSeq) const;

  private:
    int32_t next;
    std::unordered_map<int32_t, int32_t> keys;
};

// The identities of the rows a KSV table holds: the texts of some of its columns (a work's
// CAR_NAME, WORK_NAME and REGIST_DATE), under the reading rules, hashed whole. A DTG row with the
// same texts is one the KSV database already has. Looking one up costs a hash of its texts and
// allocates nothing once the key buffer has grown. Throws nothing but std::bad_alloc.
class RowIdentities {
  public:
    // `columnNames`: text columns of `table`.
    RowIdentities(const TableSpec& table, std::vector<std::string_view> columnNames);

    // The text columns (reading order) that make the identity.
    const std::vector<std::size_t>& columns() const { return identityColumns; }
    // The texts of the identity columns, in the order of columns().
    void add(std::span<const std::string_view> texts);
    bool contains(const Row& row) const;
    // The texts of the identity columns, in the order of columns(). Uses a buffer of the
    // object's own: one thread at a time.
    bool contains(std::span<const std::string_view> texts) const;

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    // The texts joined with NUL, which no text read holds (the reading rules end a text at its
    // first NUL), so that two different rows never make one key.
    static void joinInto(std::string& key, std::string_view text, bool first);
    std::string keyOf(const Row& row) const;

    std::vector<std::size_t> identityColumns;
    std::unordered_set<std::string, Hash, std::equal_to<>> stored;
    mutable std::string scratch;
};

}  // namespace dtg
