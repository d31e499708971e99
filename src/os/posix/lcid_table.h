// The LCID table of the locale service (private to src/os/posix/), generated from
// windows-lcids.tsv.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os::detail {

struct LcidRow {
    std::uint16_t langId;
    const char* windowsName;  // "de-DE", "es-ES_tradnl" (with a sort suffix)
    const char* iso639;       // "de"
    const char* iso3166;      // "DE"
    const char* posixName;    // "de_DE", "sr_RS@latin"; "" where glibc has no locale
};

// In ascending LANGID order, each LANGID once.
extern const LcidRow kLcidRows[];
extern const std::size_t kLcidRowCount;

}  // namespace os::detail
