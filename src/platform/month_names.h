// The month-name table of fourteen languages and the map that month parsing looks names up in.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct SMonthName {
    const char16_t* m_languageCode;  // two letters; null in the end row
    const char16_t* m_name;          // lower case, precomposed letters
    std::uint32_t m_month;           // 1 to 12
    std::uint32_t m_abbreviated;     // 1 for a short form
};

// 293 rows and the end row, by language (da de en es fi fr it nl no pl pt ru
// sv tr), then month, each full name before its short form.
extern const SMonthName g_monthNames[];

// The rows keyed by name alone, the first row of a name kept: 174 names.
const std::map<std::u16string, SMonthName>& MonthNameMap();
