// Next free keys of the KSV database: one aggregate SELECT each. A query that cannot be prepared
// or run throws as a failed read does ("Null statement handle" and its cause).
#pragma once

#include <cstdint>

#include "db/Database.h"

namespace dtg {

// The thread values of one top-level group's block: a new top-level group is placed this far
// above the highest stored thread, and its subgroups count down inside the block.
inline constexpr int32_t kThreadGap = 1000;

enum class NextKey { GroupSeq, DriverSeq, CarSeq, WorkSeq, FuelSeq, GroupThread };

// IFNULL(MAX(SEQ), 0) + 1 of the key's table; for GroupThread IFNULL(MAX(G_THREAD), 0) +
// kThreadGap. In 64 bits, so that a key past the 32-bit range is seen as such.
int64_t queryNextKey(Database& ksv, NextKey key);

// MIN(G_THREAD) - 1 over the block of the top-level group at `parentThread`: the threads in
// (parentThread - kThreadGap, parentThread]. 0 when the block is empty.
int32_t queryChildThread(Database& ksv, int32_t parentThread);

// The key after `key`. Keys are 32-bit; past the top they wrap as the stored column type would
// rather than overflow.
inline int32_t followingKey(int32_t key) {
    return static_cast<int32_t>(static_cast<uint32_t>(key) + 1u);
}

}  // namespace dtg
