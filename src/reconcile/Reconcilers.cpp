#include "reconcile/Reconcilers.h"

#include <algorithm>
#include <utility>

#include "reconcile/KeyQueries.h"

namespace dtg {

namespace {

// Column positions of the group table, in reading order.
constexpr std::size_t kSeq = 0;
constexpr std::size_t kThread = 1;
constexpr std::size_t kDepth = 2;
constexpr std::size_t kName = 3;

std::string groupKey(const Row& group) {
    // Texts end at their first NUL, so a NUL cannot be part of the name.
    return std::to_string(group.numbers[kDepth]) + '\0' + group.texts[kName];
}

}  // namespace

// ---------------------------------------------------------------- groups

GroupReconciler::GroupReconciler(Database& ksv_, std::vector<Row> ksvGroups_, int32_t nextSeq_,
                                 int64_t nextThread_)
    : ksv(ksv_), ksvGroups(std::move(ksvGroups_)), nextSeq(nextSeq_), nextThread(nextThread_) {
    for (std::size_t i = 0; i < ksvGroups.size(); ++i) {
        ksvByDepthAndName.emplace(groupKey(ksvGroups[i]), i);
    }
}

void GroupReconciler::push(const Row& group, int64_t thread) {
    Row row = group;
    row.numbers[kSeq] = nextSeq;
    // Outside 32 bits only in a run that the key check refuses.
    row.numbers[kThread] = static_cast<int32_t>(thread);
    highest = std::max(highest.value_or(thread), thread);
    queued.push_back({std::move(row), true});
    ksvSeqByDtgSeq.emplace(group.numbers[kSeq], nextSeq);
    nextSeq = followingKey(nextSeq);
}

bool GroupReconciler::reconcile(const Row& group) {
    try {
        // Room first, so that nothing can fail once the state starts to change.
        queued.reserve(queued.size() + 1);
        ksvSeqByDtgSeq.reserve(ksvSeqByDtgSeq.size() + 1);

        if (const auto match = ksvByDepthAndName.find(groupKey(group));
            match != ksvByDepthAndName.end()) {
            const Row& ksvGroup = ksvGroups[match->second];
            queued.push_back({ksvGroup, false});
            ksvSeqByDtgSeq.emplace(group.numbers[kSeq], ksvGroup.numbers[kSeq]);
            parentInKsv = true;
            newBlockThread = 0;
            if (ksvGroup.numbers[kDepth] == 1) {
                ksvParentThread = ksvGroup.numbers[kThread];
            }
            return true;
        }

        if (group.numbers[kDepth] == 1) {
            // New top-level groups are laid kThreadGap apart above the highest stored thread.
            const int64_t thread = topLevelGiven ? nextThread + kThreadGap : nextThread;
            push(group, thread);
            topLevelGiven = true;
            nextThread = thread;
            parentInKsv = false;
            newBlockThread = thread;
            return true;
        }

        if (parentInKsv) {
            // The query sees only the groups stored before the run, so it answers for the first
            // new group of a block alone; the ones after it continue below the last value this
            // run gave there, even when other blocks were filled in between.
            const auto last = ksvBlockLastThread.find(ksvParentThread);
            const int64_t thread = last != ksvBlockLastThread.end()
                                       ? last->second - 1
                                       : queryChildThread(ksv, ksvParentThread);
            ksvBlockLastThread[ksvParentThread] = thread;
            push(group, thread);
            return true;
        }

        const int64_t thread = newBlockThread - 1;
        push(group, thread);
        newBlockThread = thread;
        return true;
    } catch (...) {
        // A child-thread query that cannot run leaves this group out; the run goes on.
        return false;
    }
}

int32_t GroupReconciler::ksvSeqOf(int32_t dtgSeq) const {
    const auto found = ksvSeqByDtgSeq.find(dtgSeq);
    return found != ksvSeqByDtgSeq.end() ? found->second : -1;
}

// ---------------------------------------------------------------- drivers and cars

DriverCarReconciler::DriverCarReconciler(TableId id, std::vector<Row> ksvRows_, int32_t nextSeq_,
                                         const GroupReconciler* groups_)
    : table(tableSpec(id)),
      ksvRows(std::move(ksvRows_)),
      nextSeq(nextSeq_),
      groups(groups_),
      seqColumn(columnNamed(table, "SEQ")),
      groupColumn(columnWithRole(table, ColumnRole::GroupKey)),
      firstKeyColumn(columnNamed(table, id == TableId::Car ? "CAR_TYPE" : "DRIVER_NAME")),
      secondKeyColumn(columnNamed(table, id == TableId::Car ? "CAR_NAME" : "LICENSE_NUM")) {
    for (std::size_t i = 0; i < ksvRows.size(); ++i) {
        ksvByKey.emplace(keyOf(ksvRows[i]), i);
    }
}

std::string DriverCarReconciler::keyOf(const Row& row) const {
    return row.texts[static_cast<std::size_t>(firstKeyColumn)] + '\0' +
           row.texts[static_cast<std::size_t>(secondKeyColumn)];
}

bool DriverCarReconciler::reconcile(const Row& row) {
    try {
        const auto seq = static_cast<std::size_t>(seqColumn);
        if (const auto match = ksvByKey.find(keyOf(row)); match != ksvByKey.end()) {
            const Row& ksvRow = ksvRows[match->second];
            queued.push_back({ksvRow, false});
            return true;
        }
        QueuedRow entry{row, true};
        entry.row.numbers[seq] = nextSeq;
        if (groupColumn >= 0) {
            const auto group = static_cast<std::size_t>(groupColumn);
            entry.row.numbers[group] =
                groups != nullptr ? groups->ksvSeqOf(row.numbers[group]) : -1;
        }
        queued.push_back(std::move(entry));
        nextSeq = followingKey(nextSeq);
        return true;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------- works

int32_t WorkKeys::assign(int32_t dtgSeq) {
    const int32_t key = next;
    keys.emplace(dtgSeq, key);
    next = followingKey(next);
    return key;
}

int32_t WorkKeys::find(int32_t dtgSeq) const {
    const auto found = keys.find(dtgSeq);
    return found != keys.end() ? found->second : -1;
}

}  // namespace dtg
