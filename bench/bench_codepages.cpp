// Code-page conversion speed against ICU, every engine behind ToMBCS and ToUCS2 but UTF-8
// (bench_convert has that): long texts, texts with characters the page lacks, and short calls.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "xelt/text.h"

namespace {

// For each code page in Pages, builds texts from characters that the page can hold, checks the
// library's conversions of them, and times the library and ICU on the same input. RegisterAll
// makes the texts and registers the benchmarks, whose bodies refer to its static texts and
// converters. main then runs them through CollectingReporter, which keeps the best time under the
// registered name, and PrintRatios rebuilds those names from the rows noted by Register. The
// column and engine strings therefore have to be the same in RegisterAll and PrintRatios.
constexpr size_t kUnits = size_t{1} << 20;
constexpr size_t kShort = 7;

// A page, the ICU converter that does the same, and the characters its texts are made of.
struct Page {
    unsigned int codePage;
    const char* icuName;
    // Both ends belong to the range; MakeTexts tests the characters in it before using them.
    std::vector<std::pair<char16_t, char16_t>> ranges;
    bool compareWithIcu;  // the same bytes as ICU for the mapped text
    bool decode;          // ToUCS2 converts (not refused and widened)
};

// The table prints its lines in this order. Page 1361 is timed against windows-949, which writes
// the same letters as other bytes, so only the times are compared.
const std::vector<Page>& Pages() {
    static const std::vector<Page> pages = {
        // Multi-byte tables.
        {932, "windows-31j", {{0x4E00, 0x9FA5}, {0x3041, 0x30F6}}, true, true},
        {936, "windows-936", {{0x4E00, 0x9FA5}}, true, true},
        {949, "windows-949", {{0xAC00, 0xD7A3}}, true, true},
        {950, "windows-950", {{0x4E00, 0x9FA5}}, true, true},
        {1361, "windows-949", {{0xAC00, 0xD7A3}}, false, true},  // ICU has no Johab
        {20932, "EUC-JP", {{0x4E00, 0x9FA5}, {0x3041, 0x3093}}, true, true},
        {51949, "EUC-KR", {{0xAC00, 0xD7A3}}, true, true},
        // Single-byte tables.
        {1252, "windows-1252", {{0x00E0, 0x00FF}, {0x0061, 0x007A}}, true, true},
        {1251, "windows-1251", {{0x0410, 0x044F}}, true, true},
        {437, "ibm-437", {{0x00E0, 0x00FF}, {0x0061, 0x007A}}, true, true},
        {20866, "KOI8-R", {{0x0410, 0x044F}}, true, true},
        {28595, "ISO-8859-5", {{0x0410, 0x044F}}, true, true},
        // glibc iconv.
        {54936, "GB18030", {{0x4E00, 0x9FA5}}, true, true},
        {65000, "UTF-7", {{0x4E00, 0x9FA5}}, false, true},
        // The library's own encoders.
        {1200, "UTF-16LE", {{0x4E00, 0x9FA5}}, true, false},
        {12000, "UTF-32LE", {{0x4E00, 0x9FA5}}, true, false},
        {20127, "US-ASCII", {{0x0061, 0x007A}}, true, true},
    };
    return pages;
}

// ICU's converter, opened once, with its default substitution.
class IcuConverter {
  public:
    explicit IcuConverter(const char* name) {
        UErrorCode error = U_ZERO_ERROR;
        m_cnv = ucnv_open(name, &error);
        // A converter that failed to open stays null, so ok() is false and RegisterAll stops
        // before Encode or Decode could use it.
        if (U_FAILURE(error)) m_cnv = nullptr;
        m_max = m_cnv ? ucnv_getMaxCharSize(m_cnv) : 0;
    }
    ~IcuConverter() {
        if (m_cnv) ucnv_close(m_cnv);
    }
    // A copy would close the same ICU handle twice.
    IcuConverter(const IcuConverter&) = delete;
    IcuConverter& operator=(const IcuConverter&) = delete;
    bool ok() const { return m_cnv != nullptr; }

    std::string Encode(const std::u16string& text) {
        // m_max bytes per UTF-16 unit is ICU's worst case: 7 units at 4 bytes give 28, plus 8
        // spare. ucnv_fromUChars resets the converter first, so no state carries over from one
        // text to the next.
        std::string out(text.size() * static_cast<size_t>(m_max) + 8, '\0');
        UErrorCode error = U_ZERO_ERROR;
        int32_t n = ucnv_fromUChars(m_cnv, out.data(), static_cast<int32_t>(out.size()),
                                    text.data(), static_cast<int32_t>(text.size()), &error);
        // An error, a full buffer among them, gives an empty string.
        out.resize(U_SUCCESS(error) ? static_cast<size_t>(n) : 0);
        return out;
    }

    std::u16string Decode(const std::string& bytes) {
        // One unit per byte is enough for these encodings, since a character that needs two units
        // takes at least four bytes; the extra unit leaves room for ICU's terminator.
        std::u16string out(bytes.size() + 1, u'\0');
        UErrorCode error = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(m_cnv, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &error);
        out.resize(U_SUCCESS(error) ? static_cast<size_t>(n) : 0);
        return out;
    }

  private:
    UConverter* m_cnv = nullptr;
    int m_max = 0;
};

// Whether the page holds the unit by itself, both ways.
bool Holds(unsigned int cp, char16_t u) {
    const char16_t text[2] = {u, 0};
    const std::string bytes = torvid::pal::ToMBCS(text, cp, 0);
    // An empty result or a changed character counts as not held: a letter written as a look-alike
    // comes back as the look-alike and fails.
    return !bytes.empty() && torvid::pal::ToUCS2(bytes, cp) == std::u16string(1, u);
}

struct Texts {
    // mapped and missing run in step: the same length, with the spaces in the same places.
    std::u16string mapped, missing, shortText;
    // The library's own encoding of the texts, which both decoders are given as input.
    std::string mappedBytes, shortBytes;
};

// Words of the page's characters (those ICU writes alike, where it is
// compared) between spaces; the missing text is the
// same with about every other letter one the page lacks (Thai, else a lone
// low surrogate, which no page holds).
Texts MakeTexts(const Page& page, IcuConverter& peer) {
    std::vector<char16_t> letters, lacking;
    // u is wider than the range ends, so it could step past high even at 0xFFFF. Pages 1200 and
    // 12000 skip Holds, because the library does not decode them and the round trip would fail.
    for (const auto& [low, high] : page.ranges)
        for (char32_t u = low; u <= high; ++u)
            if (page.codePage == 1200 || page.codePage == 12000 || Holds(page.codePage, u)) {
                const std::u16string one(1, static_cast<char16_t>(u));
                if (!page.compareWithIcu ||
                    peer.Encode(one) == torvid::pal::ToMBCS(one, page.codePage, 0))
                    letters.push_back(static_cast<char16_t>(u));
            }
    for (char16_t u = 0x0E01; u <= 0x0E3A; ++u)
        if (page.codePage != 1200 && page.codePage != 12000 && !Holds(page.codePage, u))
            lacking.push_back(u);
    // Reached when the page holds the whole Thai range, and for 1200 and 12000. A lone low
    // surrogate cannot pair up with its neighbour, as the letters contain no high surrogates.
    if (lacking.empty())
        for (char16_t u = 0xDC00; u < 0xDC40; ++u) lacking.push_back(u);
    // Seeded with the page number, so a page gets the same text in every run.
    std::mt19937 random(page.codePage);
    // The upper bounds are inclusive, hence the minus one; letters has to hold at least one
    // character, or the bound wraps round.
    std::uniform_int_distribution<size_t> letter(0, letters.size() - 1),
        lack(0, lacking.size() - 1);
    std::uniform_int_distribution<int> wordLength(2, 8), coin(0, 1);
    Texts t;
    while (t.mapped.size() < kUnits) {
        for (int i = wordLength(random); i > 0; --i) {
            t.mapped += letters[letter(random)];
            // The letter is read back from mapped, so both texts have the same one whenever the
            // coin gives 0.
            t.missing += coin(random) ? lacking[lack(random)] : t.mapped.back();
        }
        t.mapped += u' ';
        t.missing += u' ';
    }
    // The last word can run past the end; the cut splits no character, because these texts have no
    // surrogate pairs.
    t.mapped.resize(kUnits);
    t.missing.resize(kUnits);
    t.shortText = t.mapped.substr(t.mapped.size() / 2, kShort);
    t.mappedBytes = torvid::pal::ToMBCS(t.mapped, page.codePage, 0);
    t.shortBytes = torvid::pal::ToMBCS(t.shortText, page.codePage, 0);
    return t;
}

// ---- Benchmarks ----

struct Row {
    std::string name;  // "cp/column"
    std::string page, column;
};

std::vector<Row>& Rows() {
    static std::vector<Row> rows;
    return rows;
}

// Makes the compiler treat the result's buffer as read, so it cannot drop the conversion or its
// writes.
template <class T>
void Keep(const T& result) {
    benchmark::DoNotOptimize(result.data());
    benchmark::ClobberMemory();
}

void Register(const std::string& page, const std::string& column, const std::string& who,
              size_t units, std::function<void()> body) {
    const std::string row = page + "/" + column;
    // Only the last row is compared, so the xelt and icu benchmarks of a row have to be registered
    // one after the other.
    if (Rows().empty() || Rows().back().name != row) Rows().push_back({row, page, column});
    benchmark::RegisterBenchmark(
        (row + "/" + who).c_str(),
        [units, body](benchmark::State& state) {
            // body is a copy, as the benchmark runs after Register has returned. Both engines pay
            // alike for the call through std::function.
            for (auto _ : state) body();
            state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * units));
        })
        ->MinTime(0.05)
        ->Repetitions(7)
        // The best of the repetitions: a busy machine only ever adds time.
        ->ComputeStatistics(
            "best",
            [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->DisplayAggregatesOnly(true);
}

bool RegisterAll() {
    static std::vector<Texts> texts;
    static std::vector<std::unique_ptr<IcuConverter>> icu;
    // The bodies keep references to elements of texts, so the vector must not reallocate; the
    // reserve covers one entry per page. The converters sit behind unique_ptr and stay in place
    // even when icu grows.
    texts.reserve(Pages().size());
    for (const Page& page : Pages()) {
        icu.push_back(std::make_unique<IcuConverter>(page.icuName));
        IcuConverter& peer = *icu.back();
        const unsigned int cp = page.codePage;
        if (!peer.ok()) {
            std::fprintf(stderr, "ICU has no %s\n", page.icuName);
            return false;
        }
        texts.push_back(MakeTexts(page, peer));
        const Texts& t = texts.back();
        // Pages 1361 and 65000 skip this test, so for them only the round trip below is checked.
        if (page.compareWithIcu && peer.Encode(t.mapped) != t.mappedBytes) {
            std::fprintf(stderr, "%u: the library and ICU write the text differently\n", cp);
            return false;
        }
        if (page.decode && torvid::pal::ToUCS2(t.mappedBytes, cp) != t.mapped) {
            std::fprintf(stderr, "%u: the text does not come back\n", cp);
            return false;
        }
        const std::string name = std::to_string(cp);
        if (page.decode) {
            Register(name, "decode 1M", "xelt", kUnits,
                     [&t, cp] { Keep(torvid::pal::ToUCS2(t.mappedBytes, cp)); });
            Register(name, "decode 1M", "icu", kUnits,
                     [&t, &peer] { Keep(peer.Decode(t.mappedBytes)); });
        }
        Register(name, "encode 1M", "xelt", kUnits,
                 [&t, cp] { Keep(torvid::pal::ToMBCS(t.mapped, cp, 0)); });
        Register(name, "encode 1M", "icu", kUnits, [&t, &peer] { Keep(peer.Encode(t.mapped)); });
        if (cp != 1200 && cp != 12000) {
            // The library substitutes '?' and ICU its own default, so the two outputs may differ
            // and are not compared.
            Register(name, "encode, half missing", "xelt", kUnits,
                     [&t, cp] { Keep(torvid::pal::ToMBCS(t.missing, cp, '?')); });
            Register(name, "encode, half missing", "icu", kUnits,
                     [&t, &peer] { Keep(peer.Encode(t.missing)); });
        }
        if (page.decode) {
            Register(name, "decode 7", "xelt", kShort,
                     [&t, cp] { Keep(torvid::pal::ToUCS2(t.shortBytes, cp)); });
            Register(name, "decode 7", "icu", kShort,
                     [&t, &peer] { Keep(peer.Decode(t.shortBytes)); });
        }
        Register(name, "encode 7", "xelt", kShort,
                 [&t, cp] { Keep(torvid::pal::ToMBCS(t.shortText, cp, 0)); });
        Register(name, "encode 7", "icu", kShort, [&t, &peer] { Keep(peer.Encode(t.shortText)); });
    }
    return true;
}

// Keeps each benchmark's best time for the table.
class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // function_name is the name given to RegisterBenchmark, without the suffixes for
            // minimum time and repetitions, so Time can find it again.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "best")
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // One line per page: the library's time as a multiple of ICU's per column,
    // and the missing text's time as a multiple of the mapped text's.
    void PrintRatios() const {
        const char* columns[] = {"decode 1M", "encode 1M", "encode, half missing", "decode 7",
                                 "encode 7"};
        std::printf(
            "\nxelt's time / ICU's, best of 7 (goals: 1M <= 1.0x, 7 units <= 1.5x, missing <= 2x "
            "xelt's mapped)\n");
        std::printf("%-7s %10s %10s %10s %10s %10s %16s\n", "page", "decode 1M", "encode 1M",
                    "missing", "decode 7", "encode 7", "missing/mapped");
        std::vector<std::string> pages;
        for (const Row& row : Rows())
            if (pages.empty() || pages.back() != row.page) pages.push_back(row.page);
        for (const std::string& page : pages) {
            std::printf("%-7s", page.c_str());
            for (const char* column : columns) {
                // A time of 0 stands for a benchmark that did not run, for instance one left out
                // by a filter; the cell is then a dash.
                const double ours = Time(page + "/" + column + "/xelt");
                const double icu = Time(page + "/" + column + "/icu");
                Cell(ours > 0 && icu > 0 ? ours / icu : 0, 10);
            }
            const double mapped = Time(page + "/encode 1M/xelt");
            const double missing = Time(page + "/encode, half missing/xelt");
            Cell(mapped > 0 && missing > 0 ? missing / mapped : 0, 16);
            std::printf("\n");
        }
    }

  private:
    double Time(const std::string& name) const {
        const auto it = m_times.find(name);
        return it == m_times.end() ? 0 : it->second;
    }
    // The x takes one place of the width, so numbers and dashes line up: width 10 prints nine
    // places and the x, after a space.
    static void Cell(double value, int width) {
        if (value > 0)
            std::printf(" %*.2fx", width - 1, value);
        else
            std::printf(" %*s", width, "-");
    }

    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    // The texts are built and checked before the command line is parsed, so even a filtered run
    // prepares every page.
    if (!RegisterAll()) return 1;
    // Interleaved unless the command line says otherwise (a later flag wins).
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows; anything left over is unknown and ends the program.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
