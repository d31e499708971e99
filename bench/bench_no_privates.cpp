// Text without private-use characters against a plain copy and ToUTF8, with and without font runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "xelt/text.h"

namespace {

// 1 MiB of UTF-16 text.
constexpr size_t kUnits = size_t{1} << 19;
// A short text, such as a line of a document.
constexpr size_t kShortUnits = 60;

// The name also steers the check in main: a '+' in it marks a text with font runs, which is not
// compared with the peers.
struct TextSet {
    std::string name;
    std::u16string text;
};

// Strings random words together until the text has at least the wanted number of units. Each
// picked character is narrowed to one UTF-16 unit, so pick must stay below 0x10000 and must not
// return zero, which would end the text for callers that pass c_str().
std::u16string MakeWords(std::mt19937& random, const std::function<char32_t()>& pick,
                         size_t units) {
    std::uniform_int_distribution<int> wordLength(2, 10), punctuation(0, 9);
    std::u16string text;
    while (text.size() < units) {
        for (int i = wordLength(random); i > 0; --i) text += static_cast<char16_t>(pick());
        const int p = punctuation(random);
        // One word in ten is followed by a comma, one by a full stop and line break, and the other
        // eight by a space.
        text += p == 0 ? u", " : p == 1 ? u".\n" : u" ";
    }
    // The last word can overshoot: 59 units plus a word of 10 and ", " make 71, cut back here to
    // 60.
    text.resize(units);
    return text;
}

// Every 100 characters a run of Symbol and a run of Wingdings, as a
// document's bullets and Greek letters come.
std::u16string WithFontRuns(const std::u16string& text) {
    static const std::u16string kRuns =
        u"<\u203DSymbol>\uF061\uF062\uF0B7 <\u203DWingdings>\uF0FC\uF04A\uF0AB <\u203D>";
    std::u16string out;
    for (size_t i = 0; i < text.size(); i += 100) {
        // append stops at the end of the text, so the last piece may be shorter than 100, and it
        // gets its runs as well. The runs are 32 units long, so 250 units of text become 250 + 3 *
        // 32 = 346.
        out.append(text, i, 100);
        out += kRuns;
    }
    return out;
}

std::vector<TextSet> MakeSets() {
    // The fixed seed makes the texts repeatable. The generator is shared by all the pickers, so a
    // set added or moved changes the texts made after it.
    std::mt19937 random(1);
    auto between = [&](char32_t low, char32_t high) {
        return std::uniform_int_distribution<char32_t>(low, high)(random);
    };
    auto latin = [&]() -> char32_t {
        if (between(0, 24) == 0) {
            static const char16_t kAccented[] = u"àáâäçèéêëìíîïñòóôöùúûüÿÀÉÖÜßœŒ";
            // Both bounds are inclusive and the array ends in a zero, hence the 2: 30 letters make
            // a size of 31 and a highest index of 29.
            return kAccented[between(0, std::size(kAccented) - 2)];
        }
        return between(0, 9) == 0 ? between(u'A', u'Z') : between(u'a', u'z');
    };
    auto cyrillic = [&]() -> char32_t { return between(0x410, 0x44F); };
    auto cjk = [&]() -> char32_t { return between(0, 19) == 0 ? 0x3001 : between(0x4E00, 0x9FA5); };
    std::vector<TextSet> sets;
    for (const auto& [name, pick] : std::vector<std::pair<std::string, std::function<char32_t()>>>{
             {"Latin", latin}, {"Cyrillic", cyrillic}, {"CJK", cjk}}) {
        // One text per script feeds all three sets, so the plain, font-run and short rows differ
        // only in the runs or the length.
        const std::u16string text = MakeWords(random, pick, kUnits);
        sets.push_back({name, text});
        sets.push_back({name + "+fonts", WithFontRuns(text)});
        sets.push_back({name + "-short", text.substr(0, kShortUnits)});
    }
    return sets;
}

// Lets the buffer's address escape and then marks memory as read, so the compiler can't drop the
// copy whose result is otherwise unused.
template <class T>
void Keep(const T& result) {
    benchmark::DoNotOptimize(result.data());
    benchmark::ClobberMemory();
}

// The rows of the table (function/set), each with ours and its peer.
std::vector<std::string>& RowOrder() {
    static std::vector<std::string> rows;
    return rows;
}

void Register(const std::string& row, const char* who, size_t bytes, std::function<void()> body) {
    // Compares with the last row only, so both sides of a row have to be registered one after the
    // other; otherwise the row would be printed twice.
    if (RowOrder().empty() || RowOrder().back() != row) RowOrder().push_back(row);
    benchmark::RegisterBenchmark(
        (row + "/" + who).c_str(),
        [bytes, body](benchmark::State& state) {
            for (auto _ : state) body();
            state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
        })
        ->MinTime(0.05)
        ->Repetitions(7)
        ->DisplayAggregatesOnly(true);
}

void RegisterAll(const std::vector<TextSet>& sets) {
    for (const TextSet& set : sets) {
        // The benchmark bodies keep this pointer and run long after this function returns, so the
        // vector of sets must stay alive and unchanged until the run is over.
        const std::u16string* text = &set.text;
        const size_t bytes = 2 * text->size();
        const std::string copyRow = "ToNoPrivates/" + set.name;
        Register(copyRow, "xelt", bytes,
                 [text] { Keep(torvid::pal::ToNoPrivates(text->c_str())); });
        // The copy is made from a bare pointer, so that the peer too starts without the known
        // length.
        Register(copyRow, "peer", bytes, [text] { Keep(std::u16string(text->c_str())); });
        // The peer has no such switch, so both settings are measured against the same ToUTF8 call.
        // 65001 is the code page number of UTF-8.
        for (bool keep : {false, true}) {
            const std::string row =
                std::string(keep ? "ToMBCSNoPrivates_keep/" : "ToMBCSNoPrivates/") + set.name;
            Register(row, "xelt", bytes, [text, keep] {
                Keep(torvid::pal::ToMBCSNoPrivates(text->c_str(), 65001, keep, 0));
            });
            Register(row, "peer", bytes, [text] { Keep(torvid::pal::ToUTF8(text->c_str())); });
        }
    }
}

class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // A failed run has no meaningful time; its row then lacks a side and PrintRatios
            // leaves it out.
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Ours over the peer's time: 1.00x is as fast as a plain copy or ToUTF8.
    void PrintRatios() const {
        std::printf("\n%-36s %12s %12s %8s\n", "median time (ns)", "xelt", "peer", "ratio");
        // Walks the rows in registration order, since the map would sort them by name and the runs
        // themselves arrive interleaved.
        for (const std::string& row : RowOrder()) {
            const auto ours = m_times.find(row + "/xelt"), peer = m_times.find(row + "/peer");
            if (ours == m_times.end() || peer == m_times.end()) continue;
            std::printf("%-36s %12.0f %12.0f %7.2fx\n", row.c_str(), ours->second, peer->second,
                        ours->second / peer->second);
        }
    }

  private:
    // Median times by full benchmark name, such as "ToNoPrivates/Latin/xelt".
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<TextSet> sets = MakeSets();
    // Without markers the results are the peers' own.
    for (const TextSet& set : sets) {
        if (set.name.find('+') != std::string::npos) continue;
        // Results are compared before anything is timed, so a wrong but fast conversion ends the
        // program with 1 instead of showing a good ratio.
        if (torvid::pal::ToNoPrivates(set.text.c_str()) != set.text ||
            torvid::pal::ToMBCSNoPrivates(set.text, 65001, false, 0) !=
                torvid::pal::ToUTF8(set.text)) {
            std::fprintf(stderr, "%s: the results differ from the peers'\n", set.name.c_str());
            return 1;
        }
    }
    RegisterAll(sets);
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from the array, so whatever is left besides the
    // program name is a mistyped argument.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
