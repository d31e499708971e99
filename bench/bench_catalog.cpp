// Message catalogs: loading a 10,000-message catalog and looking messages up, against
// Boost.Locale's gettext catalogs and glibc's dgettext on the same .mo file, in the same run.
#include <benchmark/benchmark.h>
#include <libintl.h>
#include <stdlib.h>

#include <boost/locale.hpp>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "localisation/msg_catalog.h"
#include "xelt/translation.h"

namespace {

// Writes a .po of 10,000 messages into a temporary folder, has msgfmt compile it, and times
// loading the result and looking messages up in it. main must run MakeCatalog before the
// benchmarks: the registrations made at start-up hold only the addresses of g_short, g_long and
// g_misses, which are still empty then, and Manager and BoostGenerator read g_folder on their
// first call. Collector keeps the median times by benchmark name, and main turns pairs of them
// into ratios.
constexpr int kMessages = 10000;
constexpr const char* kDomain = "bench";

std::string g_folder;  // <folder>/de_DE/LC_MESSAGES/bench.mo, for all three readers
std::string g_moPath;
std::u16string g_moPathWide;

// The ids to look up, 1024 of each kind in a shuffled order: short and long
// hits (translated), and misses (no such message) of both lengths.
struct Queries {
    // The same id sits at the same index in all three lists, since the readers take different
    // character types.
    std::vector<std::string> narrow;
    std::vector<std::u16string> utf16;
    std::vector<std::wstring> wide;
};
Queries g_short, g_long, g_misses;

// Id(4) is the long text with page 4, Id(5) is "Item 5"; of the 10,000 ids, 2,500 are long and
// 7,500 short.
std::string Id(int i) {
    // Every fourth message has a long id, sharing a long prefix with the others.
    if (i % 4 == 0)
        return "The document could not be converted because page " + std::to_string(i) +
               " holds an image whose colour profile is missing from the folder";
    return "Item " + std::to_string(i);
}

// The literal is split because b and e are hex digits: in one piece, the second escape would run
// on into the word.
std::string Translation(int i) {
    return "\xC3\x9C"
           "bersetzung " +
           std::to_string(i);
}

void Add(Queries& q, const std::string& id) {
    q.narrow.push_back(id);
    // Widening char by char is correct only because the ids are pure ASCII.
    q.utf16.emplace_back(id.begin(), id.end());
    q.wide.emplace_back(id.begin(), id.end());
}

bool MakeCatalog() {
    char dir[] = "/tmp/xelt-bench-catalog-XXXXXX";
    if (!mkdtemp(dir)) return false;
    g_folder = dir;
    const std::string messages = g_folder + "/de_DE/LC_MESSAGES";
    std::filesystem::create_directories(messages);
    const std::string po = g_folder + "/bench.po";
    {
        std::ofstream out(po);
        // The entry with the empty msgid is the header; it counts as a message too, which is why
        // XeltLoad expects kMessages + 1.
        out << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
               "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";
        for (int i = 0; i < kMessages; ++i)
            out << "msgid \"" << Id(i) << "\"\nmsgstr \"" << Translation(i) << "\"\n\n";
    }
    g_moPath = messages + "/" + kDomain + ".mo";
    const std::string command = "msgfmt -o '" + g_moPath + "' '" + po + "'";
    if (std::system(command.c_str()) != 0) return false;
    g_moPathWide.assign(g_moPath.begin(), g_moPath.end());

    std::mt19937 random(42);
    std::vector<int> order(kMessages);
    for (int i = 0; i < kMessages; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    // Both lists fill before order runs out, as there are 2,500 long and 7,500 short ids for 1,024
    // places each. The long list needs about 4,096 steps.
    for (int i = 0; g_short.narrow.size() < 1024 || g_long.narrow.size() < 1024; ++i) {
        Queries& q = order[i] % 4 == 0 ? g_long : g_short;
        if (q.narrow.size() < 1024) Add(q, Id(order[i]));
        // No id in the catalog ends in " (new)", so these cannot be found. They come from the
        // first 1,024 shuffled ids, so about a quarter are long.
        if (g_misses.narrow.size() < 1024) Add(g_misses, Id(order[i]) + " (new)");
    }
    return true;
}

// Boost.Locale: only what the catalogs need, wide strings only.
boost::locale::generator& BoostGenerator() {
    static boost::locale::generator gen;
    // The initialiser of this static configures the generator once, on the first call; g_folder
    // must be set by then.
    static const bool configured = [] {
        gen.categories(boost::locale::message_facet | boost::locale::information_facet);
        gen.characters(boost::locale::wchar_t_facet);
        gen.add_messages_path(g_folder);
        gen.add_messages_domain(kDomain);
        // With caching on, BoostLoad could be handed a finished locale after its first iteration
        // instead of reading the file again.
        gen.locale_cache_enabled(false);
        return true;
    }();
    (void)configured;
    return gen;
}

// The library's manager, its catalog loaded from the benchmark's folder (a
// rooted language name takes the place of the support folder's "lang\<name>").
CTorvidTranslation& Manager() {
    static CTorvidTranslation manager = [] {
        CTorvidTranslation m;
        m.LoadCatalog(
            u"bench",
            std::u16string(g_folder.begin(), g_folder.end()).append(u"/de_DE/LC_MESSAGES").c_str());
        return m;
    }();
    return manager;
}

void XeltLoad(benchmark::State& state) {
    for (auto _ : state) {
        // The catalog is destroyed at the end of the iteration, so freeing it is part of the
        // measured time.
        std::unique_ptr<MsgCatalog> catalog(CreateCatalog(g_moPathWide.c_str(), u"bench"));
        benchmark::DoNotOptimize(catalog.get());
        if (!catalog || catalog->GetMessages().size() != kMessages + 1)
            state.SkipWithError("no catalog");
    }
}
BENCHMARK(XeltLoad)->Unit(benchmark::kMicrosecond);

void BoostLoad(benchmark::State& state) {
    boost::locale::generator& gen = BoostGenerator();
    for (auto _ : state) {
        std::locale loc = gen.generate("de_DE.UTF-8");
        benchmark::DoNotOptimize(&loc);
        const auto& facet = std::use_facet<boost::locale::message_format<wchar_t>>(loc);
        // get returns null for an unknown message, so this lookup proves that the catalog was
        // read; it is timed along with the load.
        if (!facet.get(0, nullptr, g_short.wide[0].c_str()))
            state.SkipWithError("no Boost catalog");
    }
}
BENCHMARK(BoostLoad)->Unit(benchmark::kMicrosecond);

template <typename Fn>
void Lookups(benchmark::State& state, const Queries& queries, Fn lookup) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup(queries, i));
        // The mask wraps 1023 to 0 and relies on the query lists holding 1,024 ids.
        i = (i + 1) & 1023;
    }
}

void XeltCatalog(benchmark::State& state, const Queries* queries) {
    std::unique_ptr<MsgCatalog> catalog(CreateCatalog(g_moPathWide.c_str(), u"bench"));
    Lookups(state, *queries,
            [&](const Queries& q, size_t i) { return catalog->Lookup(q.utf16[i].c_str(), 1); });
}
BENCHMARK_CAPTURE(XeltCatalog, ShortHit, &g_short);
BENCHMARK_CAPTURE(XeltCatalog, LongHit, &g_long);

void XeltManager(benchmark::State& state, const Queries* queries) {
    const CTorvidTranslation& manager = Manager();
    // A result equal to the id means that no translation was found, and the hit benchmarks would
    // then be timing misses.
    if (manager.GetString(g_short.utf16[0].c_str(), u"bench") == g_short.utf16[0])
        state.SkipWithError("untranslated");
    // The lambda returns the address of the string, so no copy of it is timed.
    Lookups(state, *queries, [&](const Queries& q, size_t i) {
        return &manager.GetString(q.utf16[i].c_str(), u"bench");
    });
}
BENCHMARK_CAPTURE(XeltManager, ShortHit, &g_short);
BENCHMARK_CAPTURE(XeltManager, LongHit, &g_long);
BENCHMARK_CAPTURE(XeltManager, Miss, &g_misses);

void BoostWide(benchmark::State& state, const Queries* queries) {
    std::locale loc = BoostGenerator().generate("de_DE.UTF-8");
    const auto& facet = std::use_facet<boost::locale::message_format<wchar_t>>(loc);
    Lookups(state, *queries,
            [&](const Queries& q, size_t i) { return facet.get(0, nullptr, q.wide[i].c_str()); });
}
BENCHMARK_CAPTURE(BoostWide, ShortHit, &g_short);
BENCHMARK_CAPTURE(BoostWide, LongHit, &g_long);
BENCHMARK_CAPTURE(BoostWide, Miss, &g_misses);

void Glibc(benchmark::State& state, const Queries* queries) {
    // dgettext returns the msgid pointer itself when it finds no translation, so comparing
    // pointers is enough.
    if (dgettext(kDomain, g_short.narrow[0].c_str()) == g_short.narrow[0].c_str())
        state.SkipWithError("glibc found no catalog");
    Lookups(state, *queries,
            [&](const Queries& q, size_t i) { return dgettext(kDomain, q.narrow[i].c_str()); });
}
BENCHMARK_CAPTURE(Glibc, ShortHit, &g_short);
BENCHMARK_CAPTURE(Glibc, LongHit, &g_long);
BENCHMARK_CAPTURE(Glibc, Miss, &g_misses);

class Collector : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ns;
    // The load benchmarks report microseconds and the others nanoseconds; the factor brings both
    // to nanoseconds, so 250 us is kept as 250,000.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                ns[run.run_name.function_name] =
                    run.GetAdjustedRealTime() *
                    (run.time_unit == benchmark::kMicrosecond ? 1000 : 1);
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!MakeCatalog()) {
        std::fprintf(stderr, "could not make the catalog (msgfmt missing?)\n");
        return 1;
    }
    // glibc: the catalog's language through LANGUAGE, which it honours under any locale but "C".
    setenv("LANGUAGE", "de_DE", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    bindtextdomain(kDomain, g_folder.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");

    std::vector<char*> args(argv, argv + argc);
    // Google Benchmark computes a median only over repetitions; from a single run Collector would
    // have nothing to keep.
    char reps[] = "--benchmark_repetitions=5";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    // Placed ahead of the user's arguments, so that the same flag given on the command line comes
    // later and wins.
    args.insert(args.begin() + 1, {reps, interleave, aggregates});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // This has to wait until the runs are over, since the load benchmarks read the .mo again in
    // each iteration.
    std::filesystem::remove_all(g_folder);

    auto& ns = collector.ns;
    auto ratio = [&](const char* a, const char* b) {
        // Gives -1 when either benchmark was filtered out; the count checks come first so that
        // operator[] adds no empty entries. 50,000 ns against 400,000 ns gives 0.125.
        return ns.count(a) && ns.count(b) && ns[b] > 0 ? ns[a] / ns[b] : -1.0;
    };
    std::printf("\nload %d messages: %.3fx Boost.Locale's wide catalog (goal <= 0.25x)\n",
                kMessages, ratio("XeltLoad", "BoostLoad"));
    for (const char* kind : {"ShortHit", "LongHit"}) {
        const std::string k = kind;
        for (const char* side : {"XeltCatalog", "XeltManager"}) {
            const std::string name = std::string(side) + "/" + k;
            std::printf(
                "%s: %.2fx Boost's wide lookup (goal <= 1.0x), %.2fx a glibc hit (goal <= 2x)\n",
                name.c_str(), ratio(name.c_str(), ("BoostWide/" + k).c_str()),
                ratio(name.c_str(), ("Glibc/" + k).c_str()));
        }
    }
    std::printf("XeltManager/Miss: %.2fx Boost's wide miss, %.2fx a glibc miss\n",
                ratio("XeltManager/Miss", "BoostWide/Miss"),
                ratio("XeltManager/Miss", "Glibc/Miss"));
    return 0;
}
