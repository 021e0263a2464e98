// Group reconciliation: every DTG group either maps onto a KSV group of the same name and depth or
// is queued for insertion with a new SEQ and a place in the KSV group tree. The DTG groups arrive
// highest thread first, so each top-level group is met before the groups of its block.
#include <cstdint>
#include <map>
#include <vector>

#include "model/Text.h"
#include "shell/TfrmMain.h"

namespace dtg {

namespace {

// Exact UTF-16 comparison up to the terminator: case, width and spaces all count.
bool sameName(const _tagGroupFromDB& a, const _tagGroupFromDB& b) {
    return fieldView(a.groupName) == fieldView(b.groupName);
}

// The first KSV group with the same name and depth; the KSV list is highest thread first, so
// among equal names the highest thread wins.
const _tagGroupFromDB* findKsvGroup(const std::vector<_tagGroupFromDB>& ksvGroups,
                                    const _tagGroupFromDB& group) {
    for (const _tagGroupFromDB& candidate : ksvGroups) {
        if (candidate.gDepth == group.gDepth && sameName(candidate, group)) {
            return &candidate;
        }
    }
    return nullptr;
}

_tagGroupToAddDB newGroupEntry(const _tagGroupFromDB& group, int32_t seq, int32_t thread) {
    _tagGroupToAddDB entry{};
    entry.group.seq = seq;
    entry.group.gThread = thread;
    entry.group.gDepth = group.gDepth;
    setField(entry.group.groupName, fieldView(group.groupName));
    entry.orgSeq = group.seq;
    entry.changeSeq = seq;
    entry.insertFlag = 1;
    return entry;
}

// Makes sure the next push_back cannot fail, keeping the usual doubling of the capacity.
void reserveOneMore(std::vector<_tagGroupToAddDB>& entries) {
    if (entries.size() == entries.capacity()) {
        entries.reserve(entries.empty() ? 16 : entries.capacity() * 2);
    }
}

}  // namespace

bool TfrmMain::reconcileGroup(const _tagGroupFromDB& group) {
    try {
        // Room for the entry first, so that nothing can fail once the state starts to change:
        // a failed call leaves the queue, the counters and the placement state as they were.
        reserveOneMore(vecGroupToAdd);

        if (const _tagGroupFromDB* match = findKsvGroup(vecKsvGroup, group)) {
            _tagGroupToAddDB entry{};
            entry.group = *match;
            entry.orgSeq = group.seq;
            entry.changeSeq = match->seq;
            entry.insertFlag = 0;
            vecGroupToAdd.push_back(entry);
            isParentInKsv = true;
            newBlockThread = 0;
            if (match->gDepth == 1) {
                ksvParentThread = match->gThread;
            }
            return true;
        }

        if (group.gDepth == 1) {
            // New top-level groups are laid 1000 apart above the highest stored thread.
            const bool firstTopLevel = !isGroupThreadUsed;
            const int32_t thread = firstTopLevel ? nextGroupThread : nextGroupThread + 1000;
            vecGroupToAdd.push_back(newGroupEntry(group, nextGroupSeq, thread));
            isGroupThreadUsed = true;
            nextGroupThread = thread;
            isParentInKsv = false;
            newBlockThread = thread;
            ++nextGroupSeq;
            return true;
        }

        if (isParentInKsv) {
            // The query sees only the groups stored before the run, so it answers for the first
            // new group of a block alone; the ones after it continue below the last value this
            // run gave there, even when other blocks were filled in between.
            int32_t thread = 0;
            const auto last = ksvBlockLastThread.find(ksvParentThread);
            if (last != ksvBlockLastThread.end()) {
                thread = last->second - 1;
                last->second = thread;
            } else {
                thread = queryChildThread(ksvParentThread);
                ksvBlockLastThread.emplace(ksvParentThread, thread);
            }
            vecGroupToAdd.push_back(newGroupEntry(group, nextGroupSeq, thread));
            ksvChildThread = thread;
            ++nextGroupSeq;
            return true;
        }

        const int32_t thread = newBlockThread - 1;
        vecGroupToAdd.push_back(newGroupEntry(group, nextGroupSeq, thread));
        newBlockThread = thread;
        ++nextGroupSeq;
        return true;
    } catch (...) {
        // A child-thread query that cannot run leaves this group out; the run goes on.
        return false;
    }
}

int32_t TfrmMain::findNewGroupSeq(int32_t dtgGroupSeq) {
    try {
        for (const _tagGroupToAddDB& entry : vecGroupToAdd) {
            if (entry.orgSeq == dtgGroupSeq) {
                return entry.changeSeq;
            }
        }
        return -1;
    } catch (...) {
        return -1;
    }
}

}  // namespace dtg
