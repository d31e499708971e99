// Conversion speed against ICU and glibc iconv on 2^20-unit texts, and a table of the ratios.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "text/convert_internal.h"
#include "xelt/text.h"

namespace {

// Converts Latin, Cyrillic, CJK and emoji texts with the library, ICU and glibc iconv, and prints
// the speeds and their ratios. main first checks that the library and ICU agree on the texts, then
// RegisterAll registers the benchmarks under names of the form direction/set/converter. Register
// takes the table row from that name and CollectingReporter splits it again at the last slash, so
// the names tie the parts together. The benchmark bodies run after RegisterAll has returned and
// therefore rely on static objects.
constexpr size_t kUnits = size_t{1} << 20;

// ---- The texts ----

struct TextSet {
    const char* name;
    std::u16string text;
    // Made by the library in MakeSets; main compares it with ICU's result before it serves as
    // decoding input.
    std::string utf8;
};

// Words of letters drawn by pick, separated by spaces and now and then punctuation.
std::u16string MakeWords(std::mt19937& random, const std::function<char32_t()>& pick, int minWord,
                         int maxWord) {
    std::uniform_int_distribution<int> wordLength(minWord, maxWord), punctuation(0, 9);
    std::u16string text;
    while (text.size() < kUnits) {
        for (int i = wordLength(random); i > 0; --i) {
            const char32_t c = pick();
            // Above 0xFFFF a character becomes a surrogate pair: 0x1F300 minus 0x10000 is 0xF300,
            // whose upper bits 0x3C give 0xD83C, and the low ten bits 0x300 give 0xDF00.
            if (c >= 0x10000) {
                text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                text += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            } else {
                text += static_cast<char16_t>(c);
            }
        }
        // Of the ten values, 0 gives a comma, 1 a full stop and line break, and the other eight a
        // plain space.
        const int p = punctuation(random);
        text += p == 0 ? u", " : p == 1 ? u".\n" : u" ";
    }
    // The cut to exactly kUnits can fall inside a surrogate pair. The high half left at the end
    // then becomes a space, as a lone one would not survive the round trip that main checks.
    text.resize(kUnits);
    if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.back() = u' ';
    return text;
}

std::vector<TextSet> MakeSets() {
    // One generator with a fixed seed serves the sets in turn: the texts are the same in every
    // run, but changing one set can change those after it.
    std::mt19937 random(1);
    auto between = [&](char32_t low, char32_t high) {
        return std::uniform_int_distribution<char32_t>(low, high)(random);
    };
    // Latin: ASCII words with about one accented letter (all in code page 1252) in 25.
    auto latin = [&]() -> char32_t {
        if (between(0, 24) == 0) {
            static const char16_t kAccented[] = u"àáâäçèéêëìíîïñòóôöùúûüÿÀÉÖÜßœŒ";
            // std::size counts the terminating zero and the bound is inclusive, so minus 2 stops
            // at the last letter.
            return kAccented[between(0, std::size(kAccented) - 2)];
        }
        return between(0, 9) == 0 ? between(u'A', u'Z') : between(u'a', u'z');
    };
    auto cyrillic = [&]() -> char32_t { return between(0x410, 0x44F); };
    auto cjk = [&]() -> char32_t { return between(0, 19) == 0 ? 0x3001 : between(0x4E00, 0x9FA5); };
    // Each of these characters needs two UTF-16 units and four UTF-8 bytes.
    auto emoji = [&]() -> char32_t { return between(0x1F300, 0x1F64F); };
    std::vector<TextSet> sets = {
        {"Latin", MakeWords(random, latin, 2, 10), {}},
        {"Cyrillic", MakeWords(random, cyrillic, 2, 10), {}},
        {"CJK", MakeWords(random, cjk, 8, 30), {}},
        {"Emoji", MakeWords(random, emoji, 4, 12), {}},
    };
    for (auto& set : sets) set.utf8 = torvid::pal::ToUTF8(set.text);
    return sets;
}

// Built on the first call and kept to the end of the program, so references to its elements stay
// valid in the benchmark bodies. Latin must stay first, as the 1252 benchmarks take element 0.
const std::vector<TextSet>& Sets() {
    static const std::vector<TextSet> sets = MakeSets();
    return sets;
}

// ---- The peers, each producing a string as the library does ----

std::string IcuToUtf8(const std::u16string& text) {
    std::string out;
    // Three bytes per unit is the worst case, as a pair takes four bytes for its two units.
    // Allocating and zero-filling this buffer is part of the measured time.
    out.resize(3 * text.size());
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                static_cast<int32_t>(text.size()), &error);
    out.resize(U_SUCCESS(error) ? static_cast<size_t>(length) : 0);
    return out;
}

std::u16string IcuFromUtf8(const std::string& bytes) {
    std::u16string out;
    // UTF-8 never decodes to more units than it has bytes. Pure ASCII would leave no room for a
    // terminator, which ICU reports as a warning that U_SUCCESS accepts.
    out.resize(bytes.size());
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, bytes.data(),
                  static_cast<int32_t>(bytes.size()), &error);
    out.resize(U_SUCCESS(error) ? static_cast<size_t>(length) : 0);
    return out;
}

// One iconv descriptor per direction, reset before each conversion.
class Iconv {
  public:
    // iconv_open gives -1 on failure, which the destructor must not pass to iconv_close.
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    template <class Out, class In>
    Out Convert(const In& in, size_t maxUnitsOut) {
        Out out;
        out.resize(maxUnitsOut);
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
        size_t srcLeft = in.size() * sizeof(in[0]);
        char* dst = reinterpret_cast<char*>(out.data());
        size_t dstLeft = out.size() * sizeof(out[0]);
        // Invalid input, an incomplete character at the end or a full buffer gives an empty
        // string.
        if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return {};
        // dstLeft counts bytes: 20 left over in a char16_t string shorten it by 10 units.
        out.resize(out.size() - dstLeft / sizeof(out[0]));
        return out;
    }

  private:
    iconv_t m_cd;
};

// ---- Benchmarks ----

// The table's rows (direction/set), in the order registered.
std::vector<std::string>& RowOrder() {
    static std::vector<std::string> rows;
    return rows;
}

// Short repetitions, interleaved at random with the other benchmarks' (see
// main), so that a slow spell of the machine touches ours and the peers alike;
// the table takes the median of each.
void Register(const std::string& name, size_t bytes, std::function<void()> body) {
    // ToUTF8/Latin/xelt belongs to the row ToUTF8/Latin. Only the last row is compared, so a row's
    // benchmarks have to be registered together.
    const std::string row = name.substr(0, name.rfind('/'));
    if (RowOrder().empty() || RowOrder().back() != row) RowOrder().push_back(row);
    benchmark::RegisterBenchmark(
        name.c_str(),
        [bytes, body](benchmark::State& state) {
            for (auto _ : state) body();
            // Creates the bytes_per_second counter that CollectingReporter reads.
            state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
        })
        ->MinTime(0.1)
        ->Repetitions(7)
        ->DisplayAggregatesOnly(true);
}

// Without this the compiler could drop a conversion whose result is not used.
template <class T>
void Keep(const T& result) {
    benchmark::DoNotOptimize(result.data());
    benchmark::ClobberMemory();
}

// Every rate is in bytes of UTF-16 text, whichever the direction.
void RegisterAll() {
    // Naming the byte order keeps iconv from writing a byte order mark, which the library's texts
    // do not have.
    static Iconv toUtf8("UTF-8", "UTF-16LE"), fromUtf8("UTF-16LE", "UTF-8");
    static Iconv to1252("CP1252", "UTF-16LE"), from1252("UTF-16LE", "CP1252");
    // The bodies capture set by reference; that stays valid after the loop, because it refers to
    // an element of the static vector behind Sets.
    for (const TextSet& set : Sets()) {
        const size_t bytes = 2 * set.text.size();
        const std::string encode = std::string("ToUTF8/") + set.name;
        Register(encode + "/xelt", bytes, [&] { Keep(torvid::pal::ToUTF8(set.text)); });
        // The same without the SSSE3 runs, as on machines that lack them.
        Register(encode + "/portable", bytes, [&] {
            Keep(torvid::pal::Utf8FromUtf16(set.text.c_str(), set.text.size(), false));
        });
        Register(encode + "/icu", bytes, [&] { Keep(IcuToUtf8(set.text)); });
        Register(encode + "/iconv", bytes,
                 [&] { Keep(toUtf8.Convert<std::string>(set.text, 3 * set.text.size())); });
        const std::string decode = std::string("ToUCS2_65001/") + set.name;
        Register(decode + "/xelt", bytes, [&] { Keep(torvid::pal::ToUCS2(set.utf8, 65001)); });
        Register(decode + "/icu", bytes, [&] { Keep(IcuFromUtf8(set.utf8)); });
        Register(decode + "/iconv", bytes,
                 [&] { Keep(fromUtf8.Convert<std::u16string>(set.utf8, set.utf8.size())); });
    }
    // Static, so that the bodies below can use both texts without a capture and after this
    // function has returned.
    static const std::u16string& latin = Sets()[0].text;
    static const std::string latin1252 = torvid::pal::ToMBCS(latin, 1252, 0);
    const size_t bytes = 2 * latin.size();
    Register("ToMBCS_1252/Latin/xelt", bytes, [] { Keep(torvid::pal::ToMBCS(latin, 1252, 0)); });
    // Code page 1252 has one byte per character, so the input's length is enough room in both
    // directions.
    Register("ToMBCS_1252/Latin/iconv", bytes,
             [] { Keep(to1252.Convert<std::string>(latin, latin.size())); });
    Register("ToUCS2_1252/Latin/xelt", bytes, [] { Keep(torvid::pal::ToUCS2(latin1252, 1252)); });
    Register("ToUCS2_1252/Latin/iconv", bytes,
             [] { Keep(from1252.Convert<std::u16string>(latin1252, latin1252.size())); });
}

// Keeps each run's rate for the table of ratios.
class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto rate = run.counters.find("bytes_per_second");
            if (run.error_occurred || rate == run.counters.end()) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_rates.emplace_back(run.run_name.function_name, rate->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // One line per direction and set: the rates in GB/s and ours over each peer's.
    void PrintRatios() const {
        std::map<std::string, std::map<std::string, double>> rows;
        for (const auto& [name, rate] : m_rates) {
            const size_t slash = name.rfind('/');
            // ToUTF8/Latin/xelt at 4e9 bytes a second is stored as 4 in row ToUTF8/Latin under
            // xelt.
            rows[name.substr(0, slash)][name.substr(slash + 1)] = rate / 1e9;
        }
        std::printf("\n%-22s %7s %9s %7s %7s %9s %11s %13s\n", "GB/s of UTF-16 text", "xelt",
                    "portable", "icu", "iconv", "xelt/icu", "xelt/iconv", "portable/icu");
        // The map sorts by name, so the registered order has to come from RowOrder.
        for (const std::string& row : RowOrder()) {
            if (!rows.count(row)) continue;  // filtered out
            const auto& rates = rows.at(row);
            auto rate = [&](const char* who) {
                const auto it = rates.find(who);
                return it == rates.end() ? 0.0 : it->second;
            };
            // A value of 0 stands for a benchmark that did not run and is printed as a dash, as
            // for portable in the decoding rows.
            auto cell = [](double value, const char* format) {
                char text[32];
                if (value > 0)
                    std::snprintf(text, sizeof text, format, value);
                else
                    std::snprintf(text, sizeof text, "-");
                return std::string(text);
            };
            const double ours = rate("xelt"), portable = rate("portable"), icu = rate("icu"),
                         iconv = rate("iconv");
            // These are rates, so a ratio above 1 means that the library is faster: 6 against 4
            // GB/s gives 1.50x.
            std::printf("%-22s %7s %9s %7s %7s %9s %11s %13s\n", row.c_str(),
                        cell(ours, "%.2f").c_str(), cell(portable, "%.2f").c_str(),
                        cell(icu, "%.2f").c_str(), cell(iconv, "%.2f").c_str(),
                        cell(icu > 0 ? ours / icu : 0, "%.2fx").c_str(),
                        cell(iconv > 0 ? ours / iconv : 0, "%.2fx").c_str(),
                        cell(icu > 0 && portable > 0 ? portable / icu : 0, "%.2fx").c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, double>> m_rates;
};

}  // namespace

int main(int argc, char** argv) {
    // The peers must agree with the library, or the comparison means nothing.
    for (const TextSet& set : Sets()) {
        if (IcuToUtf8(set.text) != set.utf8 || torvid::pal::ToUCS2(set.utf8, 65001) != set.text) {
            std::fprintf(stderr, "%s: the conversions disagree\n", set.name);
            return 1;
        }
    }
    const std::u16string& latin = Sets()[0].text;
    // A letter added to the Latin set must exist in code page 1252, or the text does not come back
    // equal and the program stops.
    if (torvid::pal::ToUCS2(torvid::pal::ToMBCS(latin, 1252, 0), 1252) != latin) {
        std::fprintf(stderr, "Latin: not all in code page 1252\n");
        return 1;
    }
    RegisterAll();
    // Interleaved unless the command line says otherwise (a later flag wins).
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
