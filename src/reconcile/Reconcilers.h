// Reconciliation of the small tables against the KSV database: a DTG group, driver or car that
// the KSV database already holds is reused; every other one is queued for insertion under the
// next free SEQ (groups also get a place in the KSV group tree). Each reconciler owns its KSV
// rows, hashed for lookup, and its queue.
//
// Queued rows are KSV rows in the table's reading layout: SEQ, and a car's GROUP_SEQ, already
// hold their KSV keys. reconcile() answers false when the row was left out; it leaves the
// reconciler as it was then.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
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
    explicit WorkKeys(int32_t firstKey) : next(firstKey) {}
    int32_t assign(int32_t dtgSeq);
    // The KSV key of the DTG work `dtgSeq`, or -1.
    int32_t find(int32_t dtgSeq) const;

  private:
    int32_t next;
    std::unordered_map<int32_t, int32_t> keys;
};

}  // namespace dtg
