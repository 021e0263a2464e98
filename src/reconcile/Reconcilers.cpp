#include "reconcile/Reconcilers.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "reconcile/KeyQueries.h"

namespace dtg {

namespace {

// Columns of the group table, found by name as those of drivers and cars are.
struct GroupColumns {
    std::size_t seq;
    std::size_t thread;
    std::size_t depth;
    std::size_t name;
};

const GroupColumns& groupColumns() {
    static const GroupColumns columns = [] {
        const TableSpec& groups = tableSpec(TableId::Group);
        const auto at = [&groups](std::string_view name) {
            return static_cast<std::size_t>(columnNamed(groups, name));
        };
        return GroupColumns{at("SEQ"), at("G_THREAD"), at("G_DEPTH"), at("GROUP_NAME")};
    }();
    return columns;
}

std::string groupKey(const Row& group) {
    // Texts end at their first NUL, so a NUL cannot be part of the name.
    return std::to_string(group.numbers[groupColumns().depth]) + '\0' +
           group.texts[groupColumns().name];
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
    row.numbers[groupColumns().seq] = nextSeq;
    // Outside 32 bits only in a run that the key check refuses.
    row.numbers[groupColumns().thread] = static_cast<int32_t>(thread);
    highest = std::max(highest.value_or(thread), thread);
    queued.push_back({std::move(row), true});
    ksvSeqByDtgSeq.emplace(group.numbers[groupColumns().seq], nextSeq);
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
            ksvSeqByDtgSeq.emplace(group.numbers[groupColumns().seq],
                                   ksvGroup.numbers[groupColumns().seq]);
            parentInKsv = true;
            newBlockThread = 0;
            if (ksvGroup.numbers[groupColumns().depth] == 1) {
                ksvParentThread = ksvGroup.numbers[groupColumns().thread];
            }
            return true;
        }

        if (group.numbers[groupColumns().depth] == 1) {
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

void WorkKeys::leaveOut(int32_t dtgSeq) {
    keys.emplace(dtgSeq, kLeftOut);
}

int32_t WorkKeys::find(int32_t dtgSeq) const {
    const auto found = keys.find(dtgSeq);
    return found != keys.end() ? found->second : -1;
}

// ---------------------------------------------------------------- identities

RowIdentities::RowIdentities(const TableSpec& table, std::vector<std::string_view> columnNames) {
    for (const std::string_view name : columnNames) {
        identityColumns.push_back(static_cast<std::size_t>(columnNamed(table, name)));
    }
}

void RowIdentities::joinInto(std::string& key, std::string_view text, bool first) {
    if (!first) {
        key += '\0';
    }
    key += text;
}

std::string RowIdentities::keyOf(const Row& row) const {
    std::string key;
    for (std::size_t i = 0; i < identityColumns.size(); ++i) {
        joinInto(key, row.texts[identityColumns[i]], i == 0);
    }
    return key;
}

void RowIdentities::add(std::span<const std::string_view> texts) {
    std::string key;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        joinInto(key, texts[i], i == 0);
    }
    stored.insert(std::move(key));
}

bool RowIdentities::contains(const Row& row) const {
    return stored.contains(keyOf(row));
}

bool RowIdentities::contains(std::span<const std::string_view> texts) const {
    scratch.clear();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        joinInto(scratch, texts[i], i == 0);
    }
    return stored.find(std::string_view(scratch)) != stored.end();
}

}  // namespace dtg
