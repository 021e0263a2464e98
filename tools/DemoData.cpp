/*
 * Generates two linked demo databases, a DTG one and a KSV one, from a seed and a location count,
 * so that the same options always give the same rows. writeDemoFolder checks the output folder.
 * buildSites then plans both sites in memory: groups, drivers, cars and works, built in that order
 * because each step draws on the ones before it. Each site is then written into a ".part" file,
 * one table per transaction through TableWriter, and renamed into place. Every table draws from
 * its own Random stream, keyed by seed, stream and site role. People and vehicles are keyed by
 * index alone, which is how the two databases come to share them.
 */
#include "DemoData.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <initializer_list>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "DemoSchema.h"
#include "db/Database.h"

namespace dtg {

namespace {

// ---------------------------------------------------------------------------------------------
// Randomness. The Mersenne Twister and seed_seq are defined bit for bit by the standard; the
// distributions are not, so values are drawn by plain modulo to keep the data identical on every
// standard library.

class Random {
  public:
    // The whole list feeds seed_seq, so {seed, stream, role} and {seed, stream, index} lists each
    // give an engine state of their own, and the same list always gives the same state.
    Random(std::initializer_list<uint32_t> seeds) {
        std::seed_seq sequence(seeds);
        engine.seed(sequence);
    }

    // 0 .. n-1; n must be positive.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(engine() % n); }
    // Inclusive at both ends; high must not be below low. Example: between(3, 8) draws below(6),
    // giving 3 to 8.
    int32_t between(int32_t low, int32_t high) {
        return low + static_cast<int32_t>(below(static_cast<uint32_t>(high - low + 1)));
    }
    // below(100) yields 0 to 99, so percent(0) is never true, percent(100) always is, and
    // percent(25) holds for 25 of the 100 values.
    bool percent(uint32_t p) { return below(100) < p; }

    // Fisher–Yates from the back: each position i-1 swaps with a drawn index in 0..i-1. The draw
    // count is size-1 whatever the contents, so the draws that follow a shuffle stay where they
    // are.
    template <typename T>
    void shuffle(std::vector<T>& items) {
        for (std::size_t i = items.size(); i > 1; --i) {
            std::swap(items[i - 1], items[below(static_cast<uint32_t>(i))]);
        }
    }

  private:
    // Default-constructed, then reseeded in the constructor body from the seed sequence.
    std::mt19937 engine;
};

// Streams: every table of every database draws from its own stream, so that a change to one
// table leaves the others as they were.
enum Stream : uint32_t {
    // Stream numbers enter the seed lists, so renumbering any of them changes that table's data.
    kStreamGroups = 1,
    kStreamDrivers,
    kStreamCars,
    kStreamWorks,
    kStreamDriveFiles,
    kStreamEco,
    kStreamEvents,
    kStreamFuel,
    kStreamCorrections,
    kStreamLocations,
    kStreamCarSettings,
    kStreamWorkRegistration,
    // Person and vehicle streams are keyed by index rather than site role, so the same index draws
    // the same values for either site.
    kStreamPerson = 100,
    kStreamVehicle,
};

// ---------------------------------------------------------------------------------------------
// Calendar: local times as seconds since 1970-01-01 00:00, without any zone.

constexpr int64_t kMinute = 60;
constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;

// Days from 1970-01-01 to a proleptic Gregorian date, counted in 400-year eras of 146097 days with
// March as the first month, so a leap day falls at the year's end. Example: (1970, 1, 1) becomes
// year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080; 4·146097 + 135080 − 719468 = 0.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    // January and February count as the last months of the previous year.
    year -= month <= 2 ? 1 : 0;
    // Floor division, so negative years fall into the right era.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // (153·m + 2) / 5 gives the days before month m of a March-based year. March (m = 0) gives 0,
    // and April (m = 1) gives 155 / 5 = 31.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the day count from 0000-03-01 to 1970-01-01, which moves day zero to the epoch.
    return era * 146097 + dayOfEra - 719468;
}

struct Civil {
    int64_t year;
    int64_t month;
    int64_t day;
};

// Inverse of daysFromCivil: civilFromDays(0) is {1970, 1, 1}.
Civil civilFromDays(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // mp counts months from March = 0, so 10 and 11 are January and February.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next civil year in this March-based count.
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Midnight of the date as seconds since the epoch, without any zone.
int64_t timeOf(int64_t year, int64_t month, int64_t day) {
    return daysFromCivil(year, month, day) * kDay;
}

// ---------------------------------------------------------------------------------------------
// Text formatting, by hand: millions of values go through here.

void appendInt(std::string& out, int64_t value) {
    // 24 characters hold any int64 with its sign, which takes at most 20.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminator; result.ptr marks the end of the digits.
    out.append(buffer, result.ptr);
}

// A non-negative value, zero-padded to `width` digits.
void appendPadded(std::string& out, int64_t value, int width) {
    // Digits are collected least significant first, then copied out in reverse.
    char buffer[24];
    int length = 0;
    // The do-while writes "0" for zero. Wider values are not cut: appendPadded(2024, 2) writes
    // "2024", and appendPadded(7, 2) writes "07".
    do {
        buffer[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && length < 24);
    for (int i = length; i < width; ++i) {
        out.push_back('0');
    }
    while (length > 0) {
        out.push_back(buffer[--length]);
    }
}

// value / 10^decimals with exactly `decimals` digits after the point.
void appendFixed(std::string& out, int64_t value, int decimals) {
    // The sign is written first so that division and remainder work on the magnitude. Example:
    // -1234567 with 6 decimals gives "-1.234567".
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    // Example: 123 with 1 decimal gives "12" then "." then "3". With 0 decimals only the integer
    // part is written.
    appendInt(out, value / scale);
    if (decimals > 0) {
        out.push_back('.');
        appendPadded(out, value % scale, decimals);
    }
}

std::string fixed(int64_t value, int decimals) {
    std::string text;
    appendFixed(text, value, decimals);
    return text;
}

std::string number(int64_t value) {
    std::string text;
    appendInt(text, value);
    return text;
}

// "YYYY-MM-DD" (or with another separator).
void appendDate(std::string& out, int64_t time, char separator = '-') {
    // Floor division, so a negative time lands on the day before the epoch: -1 gives day -1, which
    // is 1969-12-31.
    const Civil civil = civilFromDays(time >= 0 ? time / kDay : (time - kDay + 1) / kDay);
    appendPadded(out, civil.year, 4);
    out.push_back(separator);
    appendPadded(out, civil.month, 2);
    out.push_back(separator);
    appendPadded(out, civil.day, 2);
}

// "YYYY-MM-DD HH:MM:SS".
void appendDateTime(std::string& out, int64_t time) {
    appendDate(out, time);
    // The double modulo keeps the second of the day in 0..86399 even for negative times.
    const int64_t second = ((time % kDay) + kDay) % kDay;
    out.push_back(' ');
    appendPadded(out, second / kHour, 2);
    out.push_back(':');
    appendPadded(out, second / kMinute % 60, 2);
    out.push_back(':');
    appendPadded(out, second % 60, 2);
}

std::string dateText(int64_t time, char separator = '-') {
    std::string text;
    appendDate(text, time, separator);
    return text;
}

std::string dateTimeText(int64_t time) {
    std::string text;
    appendDateTime(text, time);
    return text;
}

// "HH:MM".
std::string clockText(int64_t time) {
    // Same second-of-day fold as appendDateTime, without the date.
    const int64_t second = ((time % kDay) + kDay) % kDay;
    std::string text;
    appendPadded(text, second / kHour, 2);
    text.push_back(':');
    appendPadded(text, second / kMinute % 60, 2);
    return text;
}

// "YYYYMMDDHHMMSS", as in file names.
std::string compactStamp(int64_t time) {
    std::string text;
    // Plain division here assumes a non-negative time, as the 2024 work starts passed in are.
    const Civil civil = civilFromDays(time / kDay);
    const int64_t second = time % kDay;
    appendPadded(text, civil.year, 4);
    appendPadded(text, civil.month, 2);
    appendPadded(text, civil.day, 2);
    appendPadded(text, second / kHour, 2);
    appendPadded(text, second / kMinute % 60, 2);
    appendPadded(text, second % 60, 2);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Name pools.

template <std::size_t N>
using Pool = std::array<std::string_view, N>;

// Sixteen heads cover the most buildGroups asks for: at most 12 DTG offices plus the KSV site's
// heads[dtgHeads] and heads[dtgHeads + 1], at most index 13.
constexpr Pool<16> kHeadNames = {"本社",           "東京営業所", "横浜営業所", "千葉営業所",
                                 "さいたま営業所", "大阪支店",   "名古屋支店", "福岡支店",
                                 "仙台営業所",     "札幌営業所", "広島営業所", "神戸営業所",
                                 "京都営業所",     "新潟営業所", "静岡営業所", "岡山営業所"};
// subTree uses at most four of these eight, after a shuffle.
constexpr Pool<8> kSectionNames = {"第一配送課",   "第二配送課",   "冷凍輸送課", "路線便課",
                                   "チャーター課", "集配センター", "引越課",     "共配課"};
// subTree takes at most two teams from these five.
constexpr Pool<5> kTeamNames = {"早番班", "遅番班", "夜間班", "応援班", "長距離班"};

constexpr Pool<24> kSurnames = {"佐藤", "鈴木", "高橋", "田中", "伊藤",   "渡辺", "山本", "中村",
                                "小林", "加藤", "吉田", "山田", "佐々木", "山口", "松本", "井上",
                                "木村", "林",   "斎藤", "清水", "山崎",   "森",   "池田", "橋本"};
constexpr Pool<24> kGivenNames = {"太郎", "一郎", "健太", "大輔", "翔太", "拓也", "和也", "誠",
                                  "浩二", "修",   "隆",   "直樹", "美咲", "陽子", "恵子", "由美",
                                  "裕子", "真一", "勝",   "進",   "博",   "亮",   "智子", "健一"};
constexpr Pool<4> kLicenceTypes = {"大型", "中型", "準中型", "普通"};
// Two-character area prefixes, the first part of every licence number makePerson builds.
constexpr Pool<8> kLicenceAreas = {"30", "45", "46", "40", "50", "62", "10", "82"};

// Car types stay short: the location tables keep at most nine characters of them.
constexpr Pool<10> kCarTypes = {"エルフ",     "キャンター", "デュトロ", "ダイナ", "タイタン",
                                "フォワード", "レンジャー", "コンドル", "ギガ",   "プロフィア"};
// Indexed by the same typeIndex as kCarTypes, so the two pools must keep ten entries in step.
constexpr Pool<10> kChassisCodes = {"NPR85", "FBA20", "XZU710", "XZU605", "LKR85",
                                    "FRR90", "FC9JK", "PK39L",  "CYJ77",  "FW1EX"};
constexpr Pool<16> kPlateRegions = {"品川", "練馬", "足立",   "多摩", "八王子", "横浜",
                                    "川崎", "相模", "湘南",   "千葉", "習志野", "袖ヶ浦",
                                    "大宮", "所沢", "春日部", "川口"};
constexpr Pool<7> kPlateClasses = {"100", "130", "400", "500", "800", "101", "430"};
constexpr Pool<20> kPlateKana = {"あ", "い", "う", "え", "か", "き", "く", "け", "こ", "さ",
                                 "す", "せ", "そ", "た", "ち", "つ", "て", "と", "な", "に"};

// addressAt picks from these by a grid cell modulo 24.
constexpr Pool<24> kAddresses = {"東京都品川区東品川２丁目",
                                 "東京都大田区平和島３丁目",
                                 "東京都江東区新木場１丁目",
                                 "東京都江戸川区臨海町４丁目",
                                 "東京都足立区入谷７丁目",
                                 "東京都板橋区舟渡２丁目",
                                 "東京都練馬区大泉学園町５丁目",
                                 "東京都府中市四谷６丁目",
                                 "東京都八王子市石川町",
                                 "神奈川県横浜市鶴見区大黒町",
                                 "神奈川県川崎市川崎区浮島町",
                                 "神奈川県厚木市上依知",
                                 "神奈川県相模原市中央区田名",
                                 "千葉県市川市二俣新町",
                                 "千葉県船橋市高瀬町",
                                 "千葉県千葉市美浜区新港",
                                 "千葉県柏市新十余二",
                                 "埼玉県さいたま市岩槻区古ヶ場",
                                 "埼玉県川口市領家５丁目",
                                 "埼玉県戸田市美女木",
                                 "埼玉県三郷市彦成",
                                 "埼玉県所沢市松郷",
                                 "茨城県つくば市御幸が丘",
                                 "群馬県高崎市八幡原町"};

// Event codes of the recorder: sudden acceleration, sudden braking, speeding, long idling.
constexpr Pool<4> kEventCodes = {"11", "12", "13", "14"};

// Midnight of a day in the years given. Every draw is a statement of its own: the order in which
// the operands of one expression are evaluated is not fixed, and the data must not depend on it.
int64_t randomDay(Random& random, int32_t firstYear, int32_t lastYear) {
    // Days run only to 28, so every month is valid without a month-length table.
    const int32_t year = random.between(firstYear, lastYear);
    const int32_t month = random.between(1, 12);
    const int32_t day = random.between(1, 28);
    return timeOf(year, month, day);
}

template <std::size_t N>
std::string_view pick(Random& random, const Pool<N>& pool) {
    // One draw, uniform up to modulo bias, over all N entries.
    return pool[random.below(static_cast<uint32_t>(N))];
}

// ---------------------------------------------------------------------------------------------
// People and vehicles are numbered; the same number gives the same person or vehicle in both
// databases, which is how the two databases come to share drivers and cars.

struct Person {
    // All Person fields are text, ready to be written as column values.
    std::string name;
    std::string licence;
    std::string licenceRegDate;
    std::string licenceLimitDate;
    std::string licenceType;
};

// The stream is keyed by seed and index only, so makePerson(seed, 4) gives the same person
// whichever site asks for it.
Person makePerson(uint32_t seed, uint32_t index) {
    Random random({seed, kStreamPerson, index});
    Person person;
    person.name = std::string(pick(random, kSurnames));
    // The surname and given name are joined by the full-width space in the string literal.
    person.name += "　";
    person.name += pick(random, kGivenNames);
    const int64_t issued = randomDay(random, 1988, 2016);
    // Area, year of issue, a serial that no other number shares, check digit, reissue count.
    std::string licence(pick(random, kLicenceAreas));
    // Two-digit year of issue: a licence issued in 1995 gets "95".
    appendPadded(licence, civilFromDays(issued / kDay).year % 100, 2);
    // 7919 shares no factor with 10^6, so for one seed, indexes that differ by less than 10^6 get
    // different serials. This covers DTG indexes below 3000 and KSV indexes from 500000.
    appendPadded(licence, (static_cast<int64_t>(index) * 7919 + seed) % 1000000, 6);
    // The check digit and the reissue count are drawn, not derived from the other digits.
    appendPadded(licence, random.below(10), 1);
    appendPadded(licence, random.below(3), 1);
    person.licence = std::move(licence);
    person.licenceRegDate = dateText(issued);
    person.licenceLimitDate = dateText(randomDay(random, 2025, 2029));
    person.licenceType = std::string(pick(random, kLicenceTypes));
    return person;
}

struct Vehicle {
    // typeIndex selects both the type name and the chassis code.
    uint32_t typeIndex = 0;
    std::string type;
    std::string plate;
    std::string vin;
    std::string product;
    int64_t homeLat = 0;  // micro-degrees
    int64_t homeLon = 0;
    // Odometer in metres; the sample writers copy it per car and add each step to that copy.
    int64_t odometer = 0;  // metres
};

// Plate numbers 1000 to 9999 in a shuffled order, so that the plates of one fleet look unrelated;
// vehicle i gets the i-th, so no two vehicles below 9000 share one.
std::vector<int32_t> shuffledPlateNumbers(uint32_t seed) {
    // 9000 values, 1000 to 9999, so every plate number has four digits.
    std::vector<int32_t> numbers(9000);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        numbers[i] = 1000 + static_cast<int32_t>(i);
    }
    // A two-value seed list, so this stream differs from every per-vehicle stream, which has three
    // values.
    Random random({seed, kStreamVehicle});
    random.shuffle(numbers);
    return numbers;
}

// Keyed by seed and index like makePerson, so DTG and KSV build the same vehicle for the same
// index.
Vehicle makeVehicle(uint32_t seed, uint32_t index, const std::vector<int32_t>& plateNumbers) {
    Random random({seed, kStreamVehicle, index});
    Vehicle vehicle;
    vehicle.typeIndex = random.below(static_cast<uint32_t>(kCarTypes.size()));
    vehicle.type = std::string(kCarTypes[vehicle.typeIndex]);
    // The index wraps at 9000. DTG uses indexes below 4000 and KSV's own vehicles start at 5004,
    // below 8004, so their plate numbers never coincide; only the KSV copies of DTG vehicles 0 to
    // 2 reuse theirs.
    const int32_t plateNumber = plateNumbers[index % plateNumbers.size()];
    std::string plate(pick(random, kPlateRegions));
    plate += ' ';
    plate += pick(random, kPlateClasses);
    plate += ' ';
    plate += pick(random, kPlateKana);
    plate += ' ';
    // The number splits into two pairs: 4821 gives "48-21".
    appendPadded(plate, plateNumber / 100, 2);
    plate += '-';
    appendPadded(plate, plateNumber % 100, 2);
    vehicle.plate = std::move(plate);
    vehicle.vin = std::string(kChassisCodes[vehicle.typeIndex]) + "-";
    // 104729 shares no factor with 9,000,000, so indexes below 9,000,000 get distinct serials,
    // always seven digits from 1,000,000 to 9,999,999.
    appendPadded(vehicle.vin, 1000000 + (static_cast<int64_t>(index) * 104729 + seed) % 9000000, 7);
    vehicle.product = "QV3-";
    // An eight-digit product serial, from 10,000,000 to 18,999,999.
    appendPadded(vehicle.product, 10000000 + (static_cast<int64_t>(index) * 7919 + seed) % 9000000,
                 8);
    // Home lies in a box of 0.45° by 0.6° from 35.45° N, 139.45° E, given in micro-degrees.
    vehicle.homeLat = 35'450'000 + random.below(450'000);
    vehicle.homeLon = 139'450'000 + random.below(600'000);
    // From 20,000 km up to 299,999 km, in whole kilometres but stored in metres.
    vehicle.odometer = 20'000'000 + static_cast<int64_t>(random.below(280'000)) * 1000;
    return vehicle;
}

// ---------------------------------------------------------------------------------------------
// A site: what one database holds.

struct Group {
    // seq is the key; thread orders groups within their blocks; depth is 1 for a head, 2 for a
    // section and 3 for a team.
    int32_t seq;
    int32_t thread;
    int32_t depth;
    std::string name;
};

struct Driver {
    int32_t seq;
    Person person;
    // A group SEQ drawn from the site's own groups.
    int32_t groupSeq;
    // "1" for about 92 % of drivers, otherwise "0".
    std::string useFlag;
    int64_t regist;
    int64_t update;
};

struct Car {
    int32_t seq;
    Vehicle vehicle;
    int32_t groupSeq;
    // A driver SEQ of the same site.
    int32_t driverSeq;
    int64_t regist;
    int64_t update;
};

struct Work {
    int32_t seq;
    // car and driver are indexes into the site's vectors, not SEQ values.
    std::size_t car;
    std::size_t driver;
    int64_t start;
};

struct Site {
    bool isDtg = false;
    uint32_t seed = 0;
    std::vector<Group> groups;  // in SEQ order
    std::vector<Driver> drivers;
    std::vector<Car> cars;
    std::vector<Work> works;     // in SEQ order
    // Set by buildWorks to a value above every key it handed out.
    int32_t missingWorkSeq = 0;  // a WORK_SEQ that names no work of the site
    // Row targets for the tables whose size follows the location count, filled in by buildSites.
    int64_t locations = 0;
    int64_t ecoRows = 0;
    int64_t eventRows = 0;
    int64_t fuelRows = 0;
    // Day numbers since the epoch of the first and last day that buildWorks walked.
    int64_t firstDay = 0;
    int64_t lastDay = 0;

    // The role enters every per-site seed list, so the two sites draw differently from the same
    // seed.
    uint32_t role() const { return isDtg ? 1U : 2U; }
};

struct GroupNode {
    int32_t depth;
    std::string name;
};

// Copies the pool into a vector and shuffles the copy, leaving the constant pool untouched.
std::vector<std::string_view> shuffledPool(Random& random, const auto& pool) {
    std::vector<std::string_view> names(pool.begin(), pool.end());
    random.shuffle(names);
    return names;
}

// The groups below one top-level group: sections (depth 2), some with teams (depth 3).
std::vector<GroupNode> subTree(Random& random, std::string_view head,
                               std::string_view firstSection) {
    // The head always comes first at depth 1, so tree[1] is always its first section.
    std::vector<GroupNode> nodes{{1, std::string(head)}};
    std::vector<std::string_view> sections = shuffledPool(random, kSectionNames);
    // A shared section is moved to the front, and erasing it first keeps it from appearing twice.
    if (!firstSection.empty()) {
        std::erase(sections, firstSection);
        sections.insert(sections.begin(), firstSection);
    }
    // Two to four sections, each with zero to two teams, so a tree holds at most 1 + 4·3 = 13
    // nodes.
    const uint32_t sectionCount = 2 + random.below(3);
    for (uint32_t s = 0; s < sectionCount; ++s) {
        nodes.push_back({2, std::string(sections[s])});
        // Team names are reshuffled for each section, so different sections can have teams of the
        // same name.
        std::vector<std::string_view> teams = shuffledPool(random, kTeamNames);
        const uint32_t teamCount = random.below(3);
        for (uint32_t t = 0; t < teamCount; ++t) {
            nodes.push_back({3, std::string(teams[t])});
        }
    }
    return nodes;
}

// Lays the trees out in G_THREAD blocks: the first tree listed gets the highest block, each head
// sits on its block's top value and its groups follow just below it. A KSV database shows the
// gaps that deleted groups leave. Keys are handed out in another order than the threads, as
// groups are created over time.
void placeGroups(Site& site, Random& random, const std::vector<std::vector<GroupNode>>& trees) {
    std::vector<Group> groups;
    const auto blocks = static_cast<int32_t>(trees.size());
    for (int32_t b = 0; b < blocks; ++b) {
        // With four trees the heads sit at 4000, 3000, 2000 and 1000. At most 13 nodes stepping by
        // at most 3 reach no more than 39 below a head, so blocks never overlap.
        const int32_t head = 1000 * (blocks - b);
        int32_t thread = head;
        for (const GroupNode& node : trees[static_cast<std::size_t>(b)]) {
            groups.push_back({0, thread, node.depth, node.name});
            // DTG always steps by 1. The || skips the draw for DTG, so only the KSV stream spends
            // a draw here, and a quarter of its steps leave a gap of two values.
            thread -= (site.isDtg || !random.percent(25)) ? 1 : 3;
        }
    }
    // The keys 1..n are shuffled, so key order differs from thread order.
    std::vector<int32_t> seqs;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        seqs.push_back(static_cast<int32_t>(i) + 1);
    }
    random.shuffle(seqs);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        groups[i].seq = seqs[i];
    }
    // Sorting by key gives the SEQ order that Site.groups promises.
    std::sort(groups.begin(), groups.end(),
              [](const Group& a, const Group& b) { return a.seq < b.seq; });
    site.groups = std::move(groups);
}

int32_t anyGroupSeq(const Site& site, Random& random) {
    // Needs at least one group, which every site has because each tree holds its head.
    const Group& group = site.groups[random.below(static_cast<uint32_t>(site.groups.size()))];
    return group.seq;
}

// Both sites are built together: the KSV site reuses names of the DTG site.
struct Sites {
    Site dtg;
    Site ksv;
    std::vector<int32_t> plateNumbers;
};

void buildGroups(Sites& sites, int64_t locations) {
    // Each site gets its own stream, keyed by role.
    Random dtgRandom({sites.dtg.seed, kStreamGroups, sites.dtg.role()});
    Random ksvRandom({sites.ksv.seed, kStreamGroups, sites.ksv.role()});
    // The heads are shuffled once, with the DTG stream, and both sites index into that one order.
    const std::vector<std::string_view> heads = shuffledPool(dtgRandom, kHeadNames);
    // Example: 1,000,000 locations give 4 + 4 = 8 DTG offices; from 2,000,000 up the count stays
    // at 12.
    const auto dtgHeads = static_cast<std::size_t>(std::min<int64_t>(4 + locations / 250000, 12));

    std::vector<std::vector<GroupNode>> dtgTrees;
    for (std::size_t h = 0; h < dtgHeads; ++h) {
        dtgTrees.push_back(subTree(dtgRandom, heads[h], {}));
    }
    // The KSV database knows the first two offices of the DTG database, with at least their first
    // section, and two offices of its own.
    std::vector<std::vector<GroupNode>> ksvTrees;
    // dtgTrees[0][1] is the first section of DTG's first office, which always exists because
    // subTree makes at least two sections.
    ksvTrees.push_back(subTree(ksvRandom, heads[0], dtgTrees[0][1].name));
    // heads[dtgHeads] and heads[dtgHeads + 1] are offices the DTG site does not use.
    ksvTrees.push_back(subTree(ksvRandom, heads[dtgHeads], {}));
    ksvTrees.push_back(subTree(ksvRandom, heads[1], dtgTrees[1][1].name));
    ksvTrees.push_back(subTree(ksvRandom, heads[dtgHeads + 1], {}));

    // Placement comes after every tree is built, so the draw order of each stream stays fixed.
    placeGroups(sites.dtg, dtgRandom, dtgTrees);
    placeGroups(sites.ksv, ksvRandom, ksvTrees);
}

// Drivers are registered one after another, a few days to weeks apart, so that their keys follow
// their registration dates.
void addDriver(Site& site, Random& random, Person person, int64_t& regist) {
    // regist carries over from call to call: each driver comes 3 to 40 days after the one before,
    // registered between 09:00 and 18:00.
    regist += random.between(3, 40) * kDay;
    const int64_t registered = regist + random.between(9 * 3600, 18 * 3600);
    // The key is the position plus one, so keys 1..n follow registration order.
    Driver driver{static_cast<int32_t>(site.drivers.size()) + 1,
                  std::move(person),
                  anyGroupSeq(site, random),
                  random.percent(92) ? "1" : "0",
                  registered,
                  registered + (random.percent(30) ? random.between(30, 400) * kDay : 0)};
    site.drivers.push_back(std::move(driver));
}

void buildDrivers(Sites& sites, int64_t locations) {
    const uint32_t seed = sites.dtg.seed;
    Random dtgRandom({seed, kStreamDrivers, sites.dtg.role()});
    Random ksvRandom({seed, kStreamDrivers, sites.ksv.role()});
    // Example: 1,000,000 locations give 60 DTG drivers and 29 of KSV's own.
    const auto dtgCount = static_cast<uint32_t>(std::min<int64_t>(10 + locations / 20000, 3000));
    const auto ksvOwn = static_cast<uint32_t>(std::min<int64_t>(4 + locations / 40000, 3000));

    // The DTG run of registration dates starts here; KSV starts its own run further below.
    int64_t regist = timeOf(2022, 4, 1);
    for (uint32_t i = 0; i < dtgCount; ++i) {
        addDriver(sites.dtg, dtgRandom, makePerson(seed, i), regist);
    }
    // The KSV database has known drivers 0 to 3 for longer, has drivers of its own, and one
    // driver who shares the name of DTG driver 4 but not the licence.
    regist = timeOf(2021, 1, 10);
    // The loop runs ksvOwn + 5 times. Even i below 8 takes DTG persons 0 to 3, i == 5 is the
    // namesake, and every other i takes person 500000 + i. So the KSV site ends with ksvOwn + 5
    // drivers.
    for (uint32_t i = 0; i < ksvOwn + 5; ++i) {
        if (i % 2 == 0 && i / 2 < 4) {
            addDriver(sites.ksv, ksvRandom, makePerson(seed, i / 2), regist);
        } else if (i == 5) {
            // Person 4 always exists in DTG, which has at least 10 drivers; the namesake keeps a
            // licence of its own.
            Person namesake = makePerson(seed, 500000 + i);
            namesake.name = makePerson(seed, 4).name;
            addDriver(sites.ksv, ksvRandom, std::move(namesake), regist);
        } else {
            addDriver(sites.ksv, ksvRandom, makePerson(seed, 500000 + i), regist);
        }
    }
}

void addCar(Site& site, Random& random, Vehicle vehicle, int32_t groupSeq) {
    // Registration days are drawn independently, so unlike drivers, car keys do not follow
    // registration dates.
    const int64_t day = randomDay(random, 2019, 2023);
    const int64_t registered = day + random.between(9 * 3600, 18 * 3600);
    Car car{static_cast<int32_t>(site.cars.size()) + 1,
            std::move(vehicle),
            groupSeq,
            site.drivers[random.below(static_cast<uint32_t>(site.drivers.size()))].seq,
            registered,
            registered + (random.percent(40) ? random.between(10, 300) * kDay : 0)};
    site.cars.push_back(std::move(car));
}

void buildCars(Sites& sites, int64_t locations) {
    const uint32_t seed = sites.dtg.seed;
    Random dtgRandom({seed, kStreamCars, sites.dtg.role()});
    Random ksvRandom({seed, kStreamCars, sites.ksv.role()});
    // Example: 1,000,000 locations give 48 DTG cars and 24 of KSV's own.
    const auto dtgCount = static_cast<uint32_t>(std::min<int64_t>(8 + locations / 25000, 4000));
    const auto ksvOwn = static_cast<uint32_t>(std::min<int64_t>(4 + locations / 50000, 3000));

    for (uint32_t i = 0; i < dtgCount; ++i) {
        // The last car has not been given a group yet.
        const int32_t groupSeq = i + 1 == dtgCount ? -1 : anyGroupSeq(sites.dtg, dtgRandom);
        addCar(sites.dtg, dtgRandom, makeVehicle(seed, i, sites.plateNumbers), groupSeq);
    }
    // The KSV database knows vehicles 0 to 2, has cars of its own, and one car with the plate of
    // DTG vehicle 3 under another type.
    for (uint32_t i = 0; i < ksvOwn + 4; ++i) {
        Vehicle vehicle;
        // KSV cars 1 to 3 are DTG vehicles 0 to 2, so they have the same plate, VIN and product
        // number.
        if (i < 3) {
            vehicle = makeVehicle(seed, i, sites.plateNumbers);
        } else if (i == 3) {
            // KSV car 4 has DTG vehicle 3's plate and the next type in the ring: type 9 wraps
            // round to type 0.
            vehicle = makeVehicle(seed, 5000 + i, sites.plateNumbers);
            const Vehicle other = makeVehicle(seed, 3, sites.plateNumbers);
            vehicle.plate = other.plate;
            vehicle.typeIndex = (other.typeIndex + 1) % kCarTypes.size();
            vehicle.type = std::string(kCarTypes[vehicle.typeIndex]);
        } else {
            vehicle = makeVehicle(seed, 5000 + i, sites.plateNumbers);
        }
        addCar(sites.ksv, ksvRandom, std::move(vehicle), anyGroupSeq(sites.ksv, ksvRandom));
    }
}

// Works day by day: each car drives on about half of the days, leaving in the morning. Keys are
// given in that order, with the gaps of works deleted later.
void buildWorks(Site& site, int64_t count, int64_t firstDay) {
    // Like every table, works draw from a stream keyed by seed, stream and role.
    Random random({site.seed, kStreamWorks, site.role()});
    int32_t seq = 1;
    int64_t day = firstDay;
    // Days are walked in order and cars in index order within a day, each car driving with 55 %
    // chance. The walk stops as soon as count is reached, even in the middle of a day.
    while (static_cast<int64_t>(site.works.size()) < count) {
        for (std::size_t c = 0;
             c < site.cars.size() && static_cast<int64_t>(site.works.size()) < count; ++c) {
            if (!random.percent(55)) {
                continue;
            }
            // Starts fall between 06:00 and 09:59.
            const int64_t start = day * kDay + 6 * kHour + random.between(0, 239) * kMinute;
            // The driver is drawn independently for each work, so one driver may have several
            // works on a day.
            const std::size_t driver = random.below(static_cast<uint32_t>(site.drivers.size()));
            site.works.push_back({seq, c, driver, start});
            // About 8 % of keys skip a value, leaving the gaps of deleted works.
            seq += random.percent(8) ? 2 : 1;
        }
        ++day;
    }
    site.firstDay = firstDay;
    site.lastDay = day - 1;
    // Every key handed out is below seq, so seq + 2 names no work.
    site.missingWorkSeq = seq + 2;
}

Sites buildSites(uint32_t seed, int64_t locations) {
    Sites sites;
    sites.dtg.isDtg = true;
    sites.dtg.seed = seed;
    sites.ksv.seed = seed;
    sites.plateNumbers = shuffledPlateNumbers(seed);
    buildGroups(sites, locations);
    buildDrivers(sites, locations);
    buildCars(sites, locations);
    // Example: 1,000,000 locations give 2512 DTG works from 2024-06-03 and 839 KSV works from
    // 2024-03-04.
    buildWorks(sites.dtg, 12 + locations / 400, daysFromCivil(2024, 6, 3));
    buildWorks(sites.ksv, 6 + locations / 1200, daysFromCivil(2024, 3, 4));

    sites.dtg.locations = locations;
    // The KSV site gets one twentieth of the location rows.
    sites.ksv.locations = locations / 20;
    for (Site* site : {&sites.dtg, &sites.ksv}) {
        // Example: 1,000,000 DTG locations give 250,000 eco rows and 40,004 event rows; fuel rows
        // are 4 plus half the works.
        site->ecoRows = site->locations / 4;
        site->eventRows = 4 + site->locations / 25;
        site->fuelRows = 4 + static_cast<int64_t>(site->works.size()) / 2;
    }
    return sites;
}

// ---------------------------------------------------------------------------------------------
// Writing: one transaction per table, rows gathered into multi-row INSERT texts.

class TableWriter {
  public:
    // Rows per INSERT statement; the statement is executed once this many rows are pending.
    static constexpr int kRowsPerStatement = 250;

    // The INSERT head is built once; every statement reuses it. The 1 MiB reserve saves regrowing
    // the buffer as it fills.
    TableWriter(Database& db_, std::string_view table_, std::string_view columns) : db(db_) {
        head = "INSERT INTO ";
        head += table_;
        head += " (";
        head += columns;
        head += ") VALUES ";
        // Opens the table's transaction. If the writer is destroyed before finish, the destructor
        // rolls it back.
        db.execute("BEGIN;");
        open = true;
        sql.reserve(1 << 20);
    }
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    ~TableWriter() {
        if (open) {
            try {
                db.execute("ROLLBACK;");
            } catch (...) {
                // The caller already has the failure that brought us here.
            }
        }
    }

    // Quotes by doubling single quotes: O'Neil becomes 'O''Neil'. Other bytes, UTF-8 included,
    // pass through unchanged.
    TableWriter& text(std::string_view value) {
        separate();
        sql.push_back('\'');
        for (char c : value) {
            if (c == '\'') {
                sql.push_back('\'');
            }
            sql.push_back(c);
        }
        sql.push_back('\'');
        return *this;
    }

    // Integers go in unquoted.
    TableWriter& integer(int64_t value) {
        separate();
        appendInt(sql, value);
        return *this;
    }

    // A row must have had at least one value, since only separate writes its opening parenthesis.
    void endRow() {
        sql.push_back(')');
        ++rows;
        if (++pending == kRowsPerStatement) {
            flush();
        }
        inRow = false;
    }

    // Writes what is pending and commits; answers the rows written.
    int64_t finish() {
        flush();
        db.execute("COMMIT;");
        open = false;
        return rows;
    }

  private:
    // The first value of a statement writes the INSERT head, and the first value of each later row
    // writes a comma between tuples. Every other value writes a comma between columns.
    void separate() {
        if (!inRow) {
            if (sql.empty()) {
                sql += head;
            } else {
                sql.push_back(',');
            }
            sql.push_back('(');
            inRow = true;
        } else {
            sql.push_back(',');
        }
    }

    // Clearing sql makes the next value start a fresh statement with the head again.
    void flush() {
        if (pending > 0) {
            sql.push_back(';');
            db.execute(sql.c_str());
        }
        sql.clear();
        pending = 0;
    }

    Database& db;
    std::string head;
    std::string sql;
    // pending counts the rows in the current statement; rows counts every row ended.
    int pending = 0;
    int64_t rows = 0;
    bool inRow = false;
    // True from BEGIN until COMMIT, which is when the destructor must roll back.
    bool open = false;
};

// Values follow the column list in order: seq, thread, depth, name.
int64_t writeGroups(Database& db, const Site& site) {
    TableWriter writer(db, "TBL_GROUP_INFO", "SEQ, G_THREAD, G_DEPTH, GROUP_NAME");
    for (const Group& group : site.groups) {
        writer.integer(group.seq).integer(group.thread).integer(group.depth).text(group.name);
        writer.endRow();
    }
    return writer.finish();
}

int64_t writeCars(Database& db, const Site& site) {
    // Settings draw from a stream of their own, so they do not shift the car data.
    Random random({site.seed, kStreamCarSettings, site.role()});
    TableWriter writer(db, "TBL_CAR_INFO",
                       "SEQ, CAR_TYPE, CAR_NAME, STOP_SPEED, STOP_TIME, ACCEL_SPEED, DECEL_SPEED, "
                       "ECHO_SPEED, ECHO_TIME, GROUP_SEQ, DRIVER_SEQ, REGIST_DATE, UPDATE_DATE");
    for (const Car& car : site.cars) {
        writer.integer(car.seq).text(car.vehicle.type).text(car.vehicle.plate);
        // Since C++17, each chained call's object is evaluated before the next call's argument, so
        // these draws happen left to right. STOP_TIME falls in multiples of 60 from 180 to 600,
        // and ECHO_TIME from 300 to 900.
        writer.text(number(random.between(3, 8)))
            .text(number(60 * random.between(3, 10)))
            .text(number(random.between(8, 14)))
            .text(number(random.between(10, 16)))
            .text(number(random.between(70, 90)))
            .text(number(60 * random.between(5, 15)));
        writer.integer(car.groupSeq)
            .integer(car.driverSeq)
            .text(dateTimeText(car.regist))
            .text(dateTimeText(car.update));
        writer.endRow();
    }
    return writer.finish();
}

int64_t writeDrivers(Database& db, const Site& site) {
    TableWriter writer(db, "TBL_DRIVER_INFO",
                       "SEQ, DRIVER_NAME, LICENSE_NUM, LICENSE_REG_DATE, LICENSE_LIMIT_DATE, "
                       "LICENSE_TYPE, GROUP_SEQ, USE_FLAG, REGIST_DATE, UPDATE_DATE");
    for (const Driver& driver : site.drivers) {
        const Person& person = driver.person;
        writer.integer(driver.seq)
            .text(person.name)
            .text(person.licence)
            .text(person.licenceRegDate)
            .text(person.licenceLimitDate)
            .text(person.licenceType);
        writer.integer(driver.groupSeq)
            .text(driver.useFlag)
            .text(dateTimeText(driver.regist))
            .text(dateTimeText(driver.update));
        writer.endRow();
    }
    return writer.finish();
}

// Example: "2024/06/03 " followed by the car's plate.
std::string workName(const Site& site, const Work& work) {
    return dateText(work.start, '/') + " " + site.cars[work.car].vehicle.plate;
}

int64_t writeWorks(Database& db, const Site& site) {
    Random random({site.seed, kStreamWorkRegistration, site.role()});
    TableWriter writer(db, "TBL_WORK_INFO", "SEQ, CAR_NAME, WORK_NAME, REGIST_DATE");
    for (const Work& work : site.works) {
        // Registered the same day between 17:00 and 20:59:59.
        const int64_t registered = work.start / kDay * kDay + 17 * kHour + random.below(4 * 3600);
        writer.integer(work.seq)
            .text(site.cars[work.car].vehicle.plate)
            .text(workName(site, work))
            .text(dateTimeText(registered));
        writer.endRow();
    }
    return writer.finish();
}

// The WORK_SEQ of the i-th dependent row: its work's key, except for every `period`-th row
// (starting at `offset`), which alternately names a work that is not there and no work (-1).
int64_t dependentWorkSeq(const Site& site, const Work& work, int64_t i, int64_t period,
                         int64_t offset) {
    // KSV rows always get their work's key. A DTG row gets a wrong one when i % period == offset.
    // With period 211 and offset 5, row 5 names missingWorkSeq, row 216 names -1 and row 427 names
    // missingWorkSeq again.
    if (!site.isDtg || i % period != offset) {
        return work.seq;
    }
    return (i / period) % 2 == 0 ? site.missingWorkSeq : -1;
}

// Calls emit(i, work, k) for rows 0..rows-1 spread evenly over the works in key order; k counts
// the rows within one work.
template <typename Emit>
void spreadOverWorks(const Site& site, int64_t rows, Emit&& emit) {
    const auto works = static_cast<int64_t>(site.works.size());
    int64_t current = -1;
    int64_t k = 0;
    for (int64_t i = 0; i < rows; ++i) {
        // Floor of i·works/rows. Example: 10 rows over 4 works give rows 0–2 to work 0, 3–4 to
        // work 1, 5–7 to work 2 and 8–9 to work 3.
        const int64_t w = i * works / rows;
        // k restarts at 0 on each new work, which is what the callers use to restart a track.
        if (w != current) {
            current = w;
            k = 0;
        }
        emit(i, site.works[static_cast<std::size_t>(w)], k++);
    }
}

int64_t writeDriveFiles(Database& db, const Site& site) {
    Random random({site.seed, kStreamDriveFiles, site.role()});
    TableWriter writer(db, "TBL_DRIVE_INFO_FILE",
                       "CAR_NAME, LICENSE_NUM, START_TIME, STOP_TIME, FILE_CREATE_TIME, "
                       "PRODUCT_NUM, WORK_SEQ");
    // max guards against division by zero; perWork is about how many one-minute location rows each
    // work gets.
    const auto perWork =
        site.locations / std::max<int64_t>(1, static_cast<int64_t>(site.works.size()));
    auto file = [&](const Work& work, int64_t workSeq) {
        const Vehicle& vehicle = site.cars[work.car].vehicle;
        // The stop lands after the work's minute-by-minute samples: perWork + 10 minutes plus up
        // to 30 more.
        const int64_t stop = work.start + (perWork + 10) * kMinute + random.below(1800);
        writer.text(vehicle.plate)
            .text(site.drivers[work.driver].person.licence)
            .text(dateTimeText(work.start))
            .text(dateTimeText(stop))
            .text(dateTimeText(stop + random.between(60, 900)))
            .text(vehicle.product)
            .integer(workSeq);
        writer.endRow();
    };
    for (std::size_t w = 0; w < site.works.size(); ++w) {
        const Work& work = site.works[w];
        file(work, work.seq);
        // Files read in but not yet assigned to a work, and files of a work since deleted.
        if (site.isDtg && w % 40 == 1) {
            file(work, -1);
        }
        if (site.isDtg && w % 97 == 2) {
            file(work, site.missingWorkSeq);
        }
    }
    return writer.finish();
}

// A vehicle on its way: position, heading and speed, moved on minute by minute.
struct Track {
    // lat and lon are in micro-degrees, speed in km/h, distances in metres; dLat and dLon hold the
    // last step.
    int64_t lat = 0;
    int64_t lon = 0;
    int32_t heading = 0;
    int32_t speed = 0;
    int32_t previousSpeed = 0;
    int64_t stepMetres = 0;
    int64_t dayMetres = 0;
    int64_t dLat = 0;
    int64_t dLon = 0;

    // dayMetres resets here, so it counts distance within one work, and the start lies within
    // ±0.003° of home.
    void start(const Vehicle& vehicle, Random& random) {
        lat = vehicle.homeLat + random.between(-3000, 3000);
        lon = vehicle.homeLon + random.between(-3000, 3000);
        heading = random.between(0, 359);
        speed = previousSpeed = 0;
        stepMetres = dayMetres = dLat = dLon = 0;
    }

    void advance(Random& random, int64_t seconds, bool first) {
        previousSpeed = speed;
        // The first step of a work always stands still, and about 7 % of later steps stop.
        if (first || random.percent(7)) {
            speed = 0;
        } else {
            // Speed changes by −12 to +16 km/h per step and stays within 0 to 88.
            speed = std::clamp(speed + random.between(-12, 16), 0, 88);
        }
        // Adding 360 keeps the sum non-negative before the modulo.
        heading = (heading + random.between(-35, 35) + 360) % 360;
        // Eight directions are enough for a track that only has to look plausible.
        static constexpr int32_t kNorth[8] = {1000, 707, 0, -707, -1000, -707, 0, 707};
        static constexpr int32_t kEast[8] = {0, 707, 1000, 707, 0, -707, -1000, -707};
        // Rounds the heading to the nearest 45°: 22 gives octant 0, 23 gives 1, and 359 gives 381
        // / 45 = 8, which wraps to 0.
        const int32_t octant = ((heading + 22) / 45) % 8;
        // The average of two speeds in km/h over the step, in metres. Example: 40 and 60 km/h over
        // 60 s give 100·60·1000/7200 = 833 m.
        stepMetres = (previousSpeed + speed) * seconds * 1000 / 7200;
        // About 9 micro-degrees of latitude and 11 of longitude per metre near this latitude;
        // 707/1000 stands for the diagonal component.
        dLat = stepMetres * 9 * kNorth[octant] / 1000;
        dLon = stepMetres * 11 * kEast[octant] / 1000;
        lat += dLat;
        lon += dLon;
        dayMetres += stepMetres;
    }
};

// The address of a position: one name for every cell of about three kilometres.
std::string_view addressAt(int64_t lat, int64_t lon) {
    // 30,000 micro-degrees, or 0.03°, per cell side; the cell number folds onto the 24 addresses
    // by modulo.
    const int64_t cell = (lat / 30000) * 7 + lon / 30000;
    return kAddresses[static_cast<std::size_t>(cell % static_cast<int64_t>(kAddresses.size()))];
}

// The twenty columns that eco samples and location samples share.
constexpr std::string_view kSampleColumns =
    "VIN_NUM, CAR_TYPE, CAR_NAME, LICENSE_NUM, PRODUCT_NUM, LONGITUDE, LONGITUDE_POINT, LATITUDE, "
    "LATITUDE_POINT, ANGLE, VELOCITY, RPM, SUM_DISTANCE, DAY_DISTANCE, MIN_DISTANCE, EVENT_CODE, "
    "GPS_TIME, RECEIVE_TIME, ADDRESS, WORK_SEQ";

// Writes exactly the twenty kSampleColumns values, in that order. The caller adds any further
// columns and ends the row.
void writeSample(TableWriter& writer, Random& random, const Site& site, const Work& work,
                 const Track& track, int64_t odometer, int64_t time, int64_t workSeq) {
    const Vehicle& vehicle = site.cars[work.car].vehicle;
    std::string scratch;
    writer.text(vehicle.vin)
        .text(vehicle.type)
        .text(vehicle.plate)
        .text(site.drivers[work.driver].person.licence)
        .text(vehicle.product);
    // Example: a longitude of 139523456 is written as "139.523456", followed by "E" in its own
    // column.
    appendFixed(scratch, track.lon, 6);
    writer.text(scratch).text("E");
    scratch.clear();
    appendFixed(scratch, track.lat, 6);
    writer.text(scratch).text("N");
    // Idle engines give 600 to 720 rpm; a moving one gives 900 + 17 per km/h, plus up to 250.
    const int32_t rpm = track.speed == 0 ? 600 + random.between(0, 120)
                                         : 900 + track.speed * 17 + random.between(0, 250);
    writer.text(number(track.heading)).text(number(track.speed)).text(number(rpm));
    // Metres divided by 100 give tenths of kilometres: 20,123,456 m becomes "20123.4". A step of
    // 833 m divided by 10 becomes "0.83".
    writer.text(fixed(odometer / 100, 1))
        .text(fixed(track.dayMetres / 100, 1))
        .text(fixed(track.stepMetres / 10, 2));
    // About 2 % of samples carry an event code. The condition is evaluated before the pick, so the
    // draw order is fixed.
    writer.text(random.percent(2) ? pick(random, kEventCodes) : std::string_view("00"));
    scratch.clear();
    appendDateTime(scratch, time);
    writer.text(scratch);
    scratch.clear();
    // Receipt comes 1 to 3 seconds after the GPS time.
    appendDateTime(scratch, time + random.between(1, 3));
    writer.text(scratch).text(addressAt(track.lat, track.lon)).integer(workSeq);
}

int64_t writeEcoLocations(Database& db, const Site& site) {
    Random random({site.seed, kStreamEco, site.role()});
    TableWriter writer(db, "TBL_ECO_LOCATION", kSampleColumns);
    // One odometer per car index, carried across that car's works, so readings grow through the
    // table.
    std::vector<int64_t> odometer;
    for (const Car& car : site.cars) {
        odometer.push_back(car.vehicle.odometer);
    }
    Track track;
    // One sample every four minutes, stamped 30 seconds into its interval.
    spreadOverWorks(site, site.ecoRows, [&](int64_t i, const Work& work, int64_t k) {
        if (k == 0) {
            track.start(site.cars[work.car].vehicle, random);
        }
        track.advance(random, 4 * kMinute, k == 0);
        odometer[work.car] += track.stepMetres;
        writeSample(writer, random, site, work, track, odometer[work.car],
                    work.start + k * 4 * kMinute + 30, dependentWorkSeq(site, work, i, 211, 5));
        writer.endRow();
    });
    return writer.finish();
}

int64_t writeEvents(Database& db, const Site& site) {
    Random random({site.seed, kStreamEvents, site.role()});
    TableWriter writer(db, "TBL_EVENT_DATA",
                       "CAR_NAME, LICENSE_NUM, START_TIME, STOP_TIME, START_ADDRESS, END_ADDRESS, "
                       "EVENT_CODE, DATA_VALUE1, DATA_VALUE2, DATA_VALUE3, S_LATITUDE, "
                       "S_LONGITUDE, E_LATITUDE, E_LONGITUDE, WORK_SEQ, PRODUCT_NUM");
    spreadOverWorks(site, site.eventRows, [&](int64_t i, const Work& work, int64_t k) {
        const Vehicle& vehicle = site.cars[work.car].vehicle;
        // The k-th event of a work falls k·25 minutes after the start, plus up to 15 minutes.
        const int64_t start = work.start + k * 25 * kMinute + random.below(900);
        const int64_t seconds = random.between(2, 90);
        // Event positions are drawn near home, within ±0.06°, independently of any Track.
        const int64_t sLat = vehicle.homeLat + random.between(-60000, 60000);
        const int64_t sLon = vehicle.homeLon + random.between(-60000, 60000);
        // The end point drifts by up to 30 micro-degrees per second of event.
        const int64_t eLat = sLat + random.between(-300, 300) * seconds / 10;
        const int64_t eLon = sLon + random.between(-300, 300) * seconds / 10;
        writer.text(vehicle.plate)
            .text(site.drivers[work.driver].person.licence)
            .text(dateTimeText(start))
            .text(dateTimeText(start + seconds))
            .text(addressAt(sLat, sLon))
            .text(addressAt(eLat, eLon))
            .text(pick(random, kEventCodes))
            .text(number(random.between(20, 105)))
            .text(number(seconds))
            .text(fixed(random.between(25, 70), 2))
            .text(fixed(sLat, 6))
            .text(fixed(sLon, 6))
            .text(fixed(eLat, 6))
            .text(fixed(eLon, 6))
            .integer(dependentWorkSeq(site, work, i, 97, 3))
            .text(vehicle.product);
        writer.endRow();
    });
    return writer.finish();
}

// Refuellings, keyed in the order they were typed in; the registration date lags the refuelling
// by up to a few days, so registration order and key order differ.
int64_t writeFuel(Database& db, const Site& site) {
    Random random({site.seed, kStreamFuel, site.role()});
    TableWriter writer(
        db, "TBL_FUEL_AMOUNT",
        "SEQ, CAR_NAME, FUEL_DATE, FUEL_TIME, FUEL_AMOUNT, REGIST_DATE, UPDATE_DATE");
    // Days from firstDay to lastDay inclusive, always at least 1 because every site has works.
    const auto days = static_cast<uint32_t>(site.lastDay - site.firstDay + 1);
    for (int64_t i = 0; i < site.fuelRows; ++i) {
        const Car& car = site.cars[random.below(static_cast<uint32_t>(site.cars.size()))];
        const int64_t day = site.firstDay + random.below(days);
        // Fuel times fall between 07:00 and 20:00 (minutes 420 to 1200).
        const int64_t fuelled = day * kDay + random.between(7 * 60, 20 * 60) * kMinute;
        const int64_t lag = random.between(0, 3) * kDay;
        const int64_t registered = fuelled + lag + random.below(5 * 3600);
        // Keys run 1..fuelRows in loop order, while registration lags by 0 to 3 days plus up to 5
        // hours.
        writer.integer(i + 1)
            .text(car.vehicle.plate)
            .text(dateText(fuelled, '/'))
            .text(clockText(fuelled))
            .text(fixed(random.between(200, 1800), 1))
            .text(dateTimeText(registered))
            .text(dateTimeText(registered + (random.percent(10) ? kDay : 0)));
        writer.endRow();
    }
    return writer.finish();
}

int64_t writeLogCorrections(Database& db, const Site& site) {
    Random random({site.seed, kStreamCorrections, site.role()});
    TableWriter writer(db, "TBL_LOG_CORRECTION",
                       "CAR_NAME, BEFORE_GPS_TIME, AFTER_GPS_TIME, WORK_SEQ, FILE_NAME");
    int64_t i = 0;
    for (std::size_t w = 0; w < site.works.size(); ++w) {
        const Work& work = site.works[w];
        // Every tenth work always gets a correction, and the others get one with 30 % chance. The
        // && skips the draw for every tenth work.
        if (w % 10 != 0 && !random.percent(30)) {
            continue;
        }
        const Vehicle& vehicle = site.cars[work.car].vehicle;
        const int64_t before = work.start + random.below(4 * 3600);
        // The shift is 2 to 40 seconds either way, never zero.
        const int64_t shift = random.percent(50) ? random.between(-40, -2) : random.between(2, 40);
        writer.text(vehicle.plate)
            .text(dateTimeText(before))
            .text(dateTimeText(before + shift))
            .integer(dependentWorkSeq(site, work, i++, 5, 1))
            .text("LOG_" + vehicle.product + "_" + compactStamp(work.start) + ".DAT");
        writer.endRow();
    }
    return writer.finish();
}

int64_t writeLocations(Database& db, const Site& site) {
    Random random({site.seed, kStreamLocations, site.role()});
    std::string columns(kSampleColumns);
    // Twenty-three columns: the twenty shared ones, then the three written after writeSample.
    columns += ", BRAKE, SECOND_DATA, FILE_STATUS";
    TableWriter writer(db, "TBL_LOG_LOCATION", columns);
    std::vector<int64_t> odometer;
    for (const Car& car : site.cars) {
        odometer.push_back(car.vehicle.odometer);
    }
    Track track;
    std::string seconds;
    seconds.reserve(2048);
    // One row per minute, from the work's start.
    spreadOverWorks(site, site.locations, [&](int64_t i, const Work& work, int64_t k) {
        if (k == 0) {
            track.start(site.cars[work.car].vehicle, random);
        }
        track.advance(random, kMinute, k == 0);
        odometer[work.car] += track.stepMetres;
        writeSample(writer, random, site, work, track, odometer[work.car], work.start + k * kMinute,
                    dependentWorkSeq(site, work, i, 409, 7));
        // The minute's per-second samples, "latitude/longitude/speed", as the recorder logs them
        // while the vehicle reports.
        const int64_t samples = 12 + random.below(45);
        seconds.clear();
        for (int64_t s = 0; s < samples; ++s) {
            if (s > 0) {
                seconds.push_back(',');
            }
            // Interpolates from the previous position, lat − dLat, towards the current one. Sample
            // 0 is the previous point; the last is (samples−1)/samples of the way there.
            appendFixed(seconds, track.lat - track.dLat + track.dLat * s / samples, 6);
            seconds.push_back('/');
            appendFixed(seconds, track.lon - track.dLon + track.dLon * s / samples, 6);
            seconds.push_back('/');
            // The speed is padded to three digits: 45 becomes "045".
            appendPadded(seconds,
                         track.previousSpeed + (track.speed - track.previousSpeed) * s / samples,
                         3);
        }
        // BRAKE is "1" when the speed dropped over the minute; FILE_STATUS is always "1".
        writer.text(track.speed < track.previousSpeed ? "1" : "0").text(seconds).text("1");
        writer.endRow();
    });
    return writer.finish();
}

// ---------------------------------------------------------------------------------------------

constexpr std::array<std::string_view, 10> kTables = {
    "TBL_GROUP_INFO",      "TBL_CAR_INFO",     "TBL_DRIVER_INFO", "TBL_WORK_INFO",
    "TBL_DRIVE_INFO_FILE", "TBL_ECO_LOCATION", "TBL_EVENT_DATA",  "TBL_FUEL_AMOUNT",
    "TBL_LOG_CORRECTION",  "TBL_LOG_LOCATION"};

// The row counts are stored in the order of kTables, which writeDemoFolder pairs them with by
// index.
std::array<int64_t, 10> writeDatabase(const std::filesystem::path& file, const Site& site) {
    Database db;
    db.open(file.string());
    // A fresh file that is renamed only when complete: no journal on disk, no waiting for it.
    db.execute("PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF;");
    // The schema text is copied into a std::string for its terminating null, which a string_view
    // need not have.
    db.execute(std::string(demoSchemaSql()).c_str());
    std::array<int64_t, 10> rows{};
    // Each writer commits its own transaction before the next table starts.
    rows[0] = writeGroups(db, site);
    rows[1] = writeCars(db, site);
    rows[2] = writeDrivers(db, site);
    rows[3] = writeWorks(db, site);
    rows[4] = writeDriveFiles(db, site);
    rows[5] = writeEcoLocations(db, site);
    rows[6] = writeEvents(db, site);
    rows[7] = writeFuel(db, site);
    rows[8] = writeLogCorrections(db, site);
    rows[9] = writeLocations(db, site);
    db.close();
    return rows;
}

// A missing file is not an error for remove with an error_code, so only real failures throw.
void removeFile(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error) {
        throw DemoError("cannot remove " + file.string() + ": " + error.message());
    }
}

// Writes one database under a temporary name, then puts it in place of `file`.
std::array<int64_t, 10> writeDatabaseFile(const std::filesystem::path& file, const Site& site) {
    // ".part" is appended to the full name, e.g. KSV_DTG.DB.part.
    std::filesystem::path part = file;
    part += ".part";
    // Removing any leftover part file means the schema is always applied to a newly created
    // database.
    removeFile(part);
    std::array<int64_t, 10> rows{};
    try {
        rows = writeDatabase(part, site);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        throw;
    }
    // A leftover "-journal" beside the target is removed before the new file takes its name.
    std::filesystem::path journal = file;
    journal += "-journal";
    removeFile(journal);
    std::error_code error;
    // The rename replaces any older database of that name.
    std::filesystem::rename(part, file, error);
    if (error) {
        throw DemoError("cannot rename " + part.string() + ": " + error.message());
    }
    return rows;
}

}  // namespace

// Gives out the schema text from DemoSchema.h, which writeDatabase applies to each new file.
std::string_view demoSchemaSql() {
    return kDemoSchemaSql;
}

DemoResult writeDemoFolder(const std::filesystem::path& out, const DemoOptions& options) {
    // Checked before anything on disk is touched.
    if (options.locations < 0) {
        throw DemoError("the location count must not be negative");
    }
    std::error_code error;
    // With an error_code, a missing path gives a not-found status, so exists is false and the
    // folder is created below.
    const auto status = std::filesystem::status(out, error);
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_directory(status)) {
            throw DemoError(out.string() + " exists and is not a folder");
        }
        // A non-empty folder is only replaced with force; an empty or missing one needs nothing.
        if (!options.force && !std::filesystem::is_empty(out)) {
            throw DemoError(out.string() + " exists; use --force to replace its databases");
        }
    }
    const std::filesystem::path folder = out / "quilm_sqlite_db";
    // create_directories is fine when the folder already exists.
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw DemoError("cannot create " + folder.string() + ": " + error.message());
    }

    // Both sites are planned in full before any file is written.
    const Sites sites = buildSites(options.seed, options.locations);
    DemoResult result;
    result.dtgFile = folder / "QUILM_DTG.DB";
    result.ksvFile = folder / "KSV_DTG.DB";
    // DTG is written first, so if KSV fails, the DTG file has already been replaced.
    const std::array<int64_t, 10> dtgRows = writeDatabaseFile(result.dtgFile, sites.dtg);
    const std::array<int64_t, 10> ksvRows = writeDatabaseFile(result.ksvFile, sites.ksv);
    // One entry per table, giving the DTG and KSV row counts side by side.
    for (std::size_t t = 0; t < kTables.size(); ++t) {
        result.tables.push_back({std::string(kTables[t]), dtgRows[t], ksvRows[t]});
    }
    return result;
}

}  // namespace dtg
