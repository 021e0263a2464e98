// The ten tables of the DTG and KSV databases as this program reads them, kept in one place: each
// table's name, the SELECT text that reads it, and its columns in reading order, each bound to the
// record field that receives it.
//
// Columns are looked up by exact, case-sensitive name in the result of the SELECT; a table may
// hold further columns in any order. Integer columns are parsed with parseInt32, text columns
// stored with storeField into a field of `capacity` UTF-16 units.
//
// The descriptions are constants with static storage; nothing here allocates or throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "model/Records.h"

namespace dtg {

enum class ColumnKind { Integer, Text };

// One column of a table, bound to a field of the record type that mirrors the table's rows.
template <class Record>
struct Column {
    const char* name;            // upper-case column name, compared exactly
    ColumnKind kind;             // integer (parseInt32) or text (storeField)
    int32_t Record::*integer;    // Integer: the field
    char16_t* (*text)(Record&);  // Text: the first unit of the field
    std::size_t capacity;        // Text: the field's width N in UTF-16 units
};

// A table: its name, the one SELECT that reads it (the same text on both databases) and its
// columns in the order the reader takes them.
template <class Record>
struct Table {
    const char* name;
    const char* selectSql;
    std::span<const Column<Record>> columns;
};

// The widest table (TBL_LOG_LOCATION) has 23 columns.
inline constexpr std::size_t kMaxTableColumns = 23;
// Every SELECT text, with its terminating 0, fits a statement buffer of this many bytes.
inline constexpr std::size_t kSelectBufferSize = 512;

const Table<_tagGroupFromDB>& groupTable();
const Table<_tagCarFromDB>& carTable();
const Table<_tagDriverFromDB>& driverTable();
const Table<_tagWorkFromDB>& workTable();
const Table<_tagDrvFileFromDB>& driveFileTable();
const Table<_tagEcoLocationFromDB>& ecoLocationTable();
const Table<_tagEventFromDB>& eventTable();
const Table<_tagFuelFromDB>& fuelTable();
const Table<_tagLogCorrectFromDB>& logCorrectionTable();
const Table<_tagLocationFromDB>& locationTable();

// ---- building column lists

namespace detail {
template <class T>
struct MemberOf;
template <class R, class M>
struct MemberOf<M R::*> {
    using Record = R;
    using Type = M;
};
}  // namespace detail

template <auto Field>
constexpr auto integerColumn(const char* name) {
    using Record = typename detail::MemberOf<decltype(Field)>::Record;
    static_assert(std::is_same_v<typename detail::MemberOf<decltype(Field)>::Type, int32_t>);
    return Column<Record>{name, ColumnKind::Integer, Field, nullptr, 0};
}

template <auto Field>
constexpr auto textColumn(const char* name) {
    using Record = typename detail::MemberOf<decltype(Field)>::Record;
    using Array = typename detail::MemberOf<decltype(Field)>::Type;
    static_assert(std::is_same_v<std::remove_extent_t<Array>, char16_t> &&
                  std::extent_v<Array> > 0);
    return Column<Record>{name, ColumnKind::Text, nullptr,
                          [](Record& record) -> char16_t* { return record.*Field; },
                          std::extent_v<Array>};
}

}  // namespace dtg
