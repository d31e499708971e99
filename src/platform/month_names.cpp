// The month-name table, as data, and its map by name.
#include "platform/month_names.h"

// clang-format off
const SMonthName g_monthNames[] = {
    {u"da", u"januar", 1, 0}, {u"da", u"jan", 1, 1},
    {u"da", u"februar", 2, 0}, {u"da", u"febr", 2, 1},
    {u"da", u"marts", 3, 0},
    {u"da", u"april", 4, 0},
    {u"da", u"maj", 5, 0},
    {u"da", u"juni", 6, 0},
    {u"da", u"juli", 7, 0},
    {u"da", u"august", 8, 0}, {u"da", u"aug", 8, 1},
    {u"da", u"september", 9, 0}, {u"da", u"sep", 9, 1},
    {u"da", u"oktober", 10, 0}, {u"da", u"okt", 10, 1},
    {u"da", u"november", 11, 0}, {u"da", u"nov", 11, 1},
    {u"da", u"december", 12, 0}, {u"da", u"dec", 12, 1},

    {u"de", u"januar", 1, 0}, {u"de", u"jan", 1, 1},
    {u"de", u"februar", 2, 0}, {u"de", u"feb", 2, 1},
    {u"de", u"m\u00E4rz", 3, 0}, {u"de", u"mrz", 3, 1},
    {u"de", u"april", 4, 0}, {u"de", u"apr", 4, 1},
    {u"de", u"mai", 5, 0},
    {u"de", u"juni", 6, 0}, {u"de", u"jun", 6, 1},
    {u"de", u"juli", 7, 0}, {u"de", u"jul", 7, 1},
    {u"de", u"august", 8, 0}, {u"de", u"aug", 8, 1},
    {u"de", u"september", 9, 0}, {u"de", u"sept", 9, 1},
    {u"de", u"oktober", 10, 0}, {u"de", u"okt", 10, 1},
    {u"de", u"november", 11, 0}, {u"de", u"nov", 11, 1},
    {u"de", u"dezember", 12, 0}, {u"de", u"dez", 12, 1},

    {u"en", u"january", 1, 0}, {u"en", u"jan", 1, 1},
    {u"en", u"february", 2, 0}, {u"en", u"feb", 2, 1},
    {u"en", u"march", 3, 0}, {u"en", u"mar", 3, 1},
    {u"en", u"april", 4, 0}, {u"en", u"apr", 4, 1},
    {u"en", u"may", 5, 0},
    {u"en", u"june", 6, 0}, {u"en", u"jun", 6, 1},
    {u"en", u"july", 7, 0}, {u"en", u"jul", 7, 1},
    {u"en", u"august", 8, 0}, {u"en", u"aug", 8, 1},
    {u"en", u"september", 9, 0}, {u"en", u"sep", 9, 1},
    {u"en", u"october", 10, 0}, {u"en", u"oct", 10, 1},
    {u"en", u"november", 11, 0}, {u"en", u"nov", 11, 1},
    {u"en", u"december", 12, 0}, {u"en", u"dec", 12, 1},

    {u"es", u"enero", 1, 0}, {u"es", u"ene", 1, 1},
    {u"es", u"febrero", 2, 0}, {u"es", u"feb", 2, 1},
    {u"es", u"marzo", 3, 0}, {u"es", u"mar", 3, 1},
    {u"es", u"abril", 4, 0}, {u"es", u"abr", 4, 1},
    {u"es", u"mayo", 5, 0},
    {u"es", u"junio", 6, 0}, {u"es", u"jun", 6, 1},
    {u"es", u"julio", 7, 0}, {u"es", u"jul", 7, 1},
    {u"es", u"agosto", 8, 0}, {u"es", u"ago", 8, 1},
    {u"es", u"septiembre", 9, 0}, {u"es", u"sep", 9, 1},
    {u"es", u"octubre", 10, 0}, {u"es", u"oct", 10, 1},
    {u"es", u"noviembre", 11, 0}, {u"es", u"nov", 11, 1},
    {u"es", u"diciembre", 12, 0}, {u"es", u"dic", 12, 1},

    {u"fi", u"tammikuu", 1, 0},
    {u"fi", u"helmikuu", 2, 0},
    {u"fi", u"maaliskuu", 3, 0},
    {u"fi", u"huhtikuu", 4, 0},
    {u"fi", u"toukokuu", 5, 0},
    {u"fi", u"kes\u00E4kuu", 6, 0},
    {u"fi", u"hein\u00E4kuu", 7, 0},
    {u"fi", u"elokuu", 8, 0},
    {u"fi", u"syyskuu", 9, 0},
    {u"fi", u"lokakuu", 10, 0},
    {u"fi", u"marraskuu", 11, 0},
    {u"fi", u"joulukuu", 12, 0},

    {u"fr", u"janvier", 1, 0}, {u"fr", u"janv", 1, 1},
    {u"fr", u"f\u00E9vrier", 2, 0}, {u"fr", u"f\u00E9vr", 2, 1},
    {u"fr", u"mars", 3, 0},
    {u"fr", u"avril", 4, 0}, {u"fr", u"avr", 4, 1},
    {u"fr", u"mai", 5, 0},
    {u"fr", u"juin", 6, 0},
    {u"fr", u"juillet", 7, 0}, {u"fr", u"juil", 7, 1},
    {u"fr", u"ao\u00FBt", 8, 0},
    {u"fr", u"septembre", 9, 0}, {u"fr", u"sept", 9, 1},
    {u"fr", u"octobre", 10, 0}, {u"fr", u"oct", 10, 1},
    {u"fr", u"novembre", 11, 0}, {u"fr", u"nov", 11, 1},
    {u"fr", u"d\u00E9cembre", 12, 0}, {u"fr", u"d\u00E9c", 12, 1},

    {u"it", u"gennaio", 1, 0}, {u"it", u"gen", 1, 1},
    {u"it", u"febbraio", 2, 0}, {u"it", u"feb", 2, 1},
    {u"it", u"marzo", 3, 0}, {u"it", u"mar", 3, 1},
    {u"it", u"aprile", 4, 0}, {u"it", u"apr", 4, 1},
    {u"it", u"maggio", 5, 0}, {u"it", u"mag", 5, 1},
    {u"it", u"giugno", 6, 0}, {u"it", u"giu", 6, 1},
    {u"it", u"luglio", 7, 0}, {u"it", u"lug", 7, 0},  // the one short form without the flag
    {u"it", u"agosto", 8, 0}, {u"it", u"ago", 8, 1},
    {u"it", u"settembre", 9, 0}, {u"it", u"set", 9, 1},
    {u"it", u"ottobre", 10, 0}, {u"it", u"ott", 10, 1},
    {u"it", u"novembre", 11, 0}, {u"it", u"nov", 11, 1},
    {u"it", u"dicembre", 12, 0}, {u"it", u"dic", 12, 1},

    {u"nl", u"januari", 1, 0}, {u"nl", u"jan", 1, 1},
    {u"nl", u"februari", 2, 0}, {u"nl", u"feb", 2, 1},
    {u"nl", u"maart", 3, 0}, {u"nl", u"mrt", 3, 1},
    {u"nl", u"april", 4, 0},
    {u"nl", u"mei", 5, 0},
    {u"nl", u"juni", 6, 0}, {u"nl", u"jun", 6, 1},
    {u"nl", u"juli", 7, 0}, {u"nl", u"jul", 7, 1},
    {u"nl", u"augustus", 8, 0}, {u"nl", u"aug", 8, 1},
    {u"nl", u"september", 9, 0}, {u"nl", u"sep", 9, 1},
    {u"nl", u"oktober", 10, 0}, {u"nl", u"okt", 10, 1},
    {u"nl", u"november", 11, 0}, {u"nl", u"nov", 11, 1},
    {u"nl", u"december", 12, 0}, {u"nl", u"dec", 12, 1},

    {u"no", u"januar", 1, 0}, {u"no", u"jan", 1, 1},
    {u"no", u"februar", 2, 0}, {u"no", u"feb", 2, 1},
    {u"no", u"mars", 3, 0}, {u"no", u"mar", 3, 1},
    {u"no", u"april", 4, 0}, {u"no", u"apr", 4, 1},
    {u"no", u"mai", 5, 0},
    {u"no", u"juni", 6, 0}, {u"no", u"jun", 6, 1},
    {u"no", u"juli", 7, 0}, {u"no", u"jul", 7, 1},
    {u"no", u"august", 8, 0}, {u"no", u"aug", 8, 1},
    {u"no", u"september", 9, 0}, {u"no", u"sep", 9, 1},
    {u"no", u"oktober", 10, 0}, {u"no", u"okt", 10, 1},
    {u"no", u"november", 11, 0}, {u"no", u"nov", 11, 1},
    {u"no", u"desember", 12, 0}, {u"no", u"des", 12, 1},

    {u"pl", u"stycze\u0144", 1, 0}, {u"pl", u"sty", 1, 1},
    {u"pl", u"luty", 2, 0}, {u"pl", u"lut", 2, 1},
    {u"pl", u"marzec", 3, 0}, {u"pl", u"mar", 3, 1},
    {u"pl", u"kwiecie\u0144", 4, 0}, {u"pl", u"kwi", 4, 1},
    {u"pl", u"maj", 5, 0},
    {u"pl", u"czerwiec", 6, 0}, {u"pl", u"cze", 6, 1},
    {u"pl", u"lipiec", 7, 0}, {u"pl", u"lip", 7, 1},
    {u"pl", u"sierpie\u0144", 8, 0}, {u"pl", u"sie", 8, 1},
    {u"pl", u"wrzesie\u0144", 9, 0}, {u"pl", u"wrz", 9, 1},
    {u"pl", u"pa\u017Adziernik", 10, 0}, {u"pl", u"pa\u017Ad", 10, 1},
    {u"pl", u"listopad", 11, 0}, {u"pl", u"lis", 11, 1},
    {u"pl", u"grudzie\u0144", 12, 0}, {u"pl", u"gru", 12, 1},

    {u"pt", u"janeiro", 1, 0}, {u"pt", u"jan", 1, 1},
    {u"pt", u"fevereiro", 2, 0}, {u"pt", u"fev", 2, 1},
    {u"pt", u"mar\u00E7o", 3, 0}, {u"pt", u"mar", 3, 1},
    {u"pt", u"abril", 4, 0}, {u"pt", u"abr", 4, 1},
    {u"pt", u"maio", 5, 0},
    {u"pt", u"junho", 6, 0}, {u"pt", u"jun", 6, 1},
    {u"pt", u"julho", 7, 0}, {u"pt", u"jul", 7, 1},
    {u"pt", u"agosto", 8, 0}, {u"pt", u"ago", 8, 1},
    {u"pt", u"setembro", 9, 0}, {u"pt", u"set", 9, 1},
    {u"pt", u"outubro", 10, 0}, {u"pt", u"out", 10, 1},
    {u"pt", u"novembro", 11, 0}, {u"pt", u"nov", 11, 1},
    {u"pt", u"dezembro", 12, 0}, {u"pt", u"dez", 12, 1},

    {u"ru", u"\u044F\u043D\u0432\u0430\u0440\u044C", 1, 0}, {u"ru", u"\u044F\u043D\u0432", 1, 1},                          // январь янв
    {u"ru", u"\u0444\u0435\u0432\u0440\u0430\u043B\u044C", 2, 0}, {u"ru", u"\u0444\u0435\u0432", 2, 1},                    // февраль фев
    {u"ru", u"\u043C\u0430\u0440\u0442", 3, 0}, {u"ru", u"\u043C\u0430\u0440", 3, 1},                                      // март мар
    {u"ru", u"\u0430\u043F\u0440\u0435\u043B\u044C", 4, 0}, {u"ru", u"\u0430\u043F\u0440", 4, 1},                          // апрель апр
    {u"ru", u"\u043C\u0430\u0439", 5, 0},                                                                                  // май
    {u"ru", u"\u0438\u044E\u043D\u044C", 6, 0}, {u"ru", u"\u0438\u044E\u043D", 6, 1},                                      // июнь июн
    {u"ru", u"\u0438\u044E\u043B\u044C", 7, 0}, {u"ru", u"\u0438\u044E\u043B", 7, 1},                                      // июль июл
    {u"ru", u"\u0430\u0432\u0433\u0443\u0441\u0442", 8, 0}, {u"ru", u"\u0430\u0432\u0433", 8, 1},                          // август авг
    {u"ru", u"\u0441\u0435\u043D\u0442\u044F\u0431\u0440\u044C", 9, 0}, {u"ru", u"\u0441\u0435\u043D", 9, 1},              // сентябрь сен
    {u"ru", u"\u043E\u043A\u0442\u044F\u0431\u0440\u044C", 10, 0}, {u"ru", u"\u043E\u043A\u0442", 10, 1},                  // октябрь окт
    {u"ru", u"\u043D\u043E\u044F\u0431\u0440\u044C", 11, 0}, {u"ru", u"\u043D\u043E\u044F", 11, 1},                        // ноябрь ноя
    {u"ru", u"\u0434\u0435\u043A\u0430\u0431\u0440\u044C", 12, 0}, {u"ru", u"\u0434\u0435\u043A", 12, 1},                  // декабрь дек

    {u"sv", u"januari", 1, 0}, {u"sv", u"jan", 1, 1},
    {u"sv", u"februari", 2, 0}, {u"sv", u"feb", 2, 1},
    {u"sv", u"mars", 3, 0}, {u"sv", u"mar", 3, 1},
    {u"sv", u"april", 4, 0}, {u"sv", u"abr", 4, 1},  // abr, not apr
    {u"sv", u"maj", 5, 0},
    {u"sv", u"juni", 6, 0}, {u"sv", u"jun", 6, 1},
    {u"sv", u"juli", 7, 0}, {u"sv", u"jul", 7, 1},
    {u"sv", u"augusti", 8, 0}, {u"sv", u"aug", 8, 1},
    {u"sv", u"september", 9, 0}, {u"sv", u"sep", 9, 1},
    {u"sv", u"oktober", 10, 0}, {u"sv", u"okt", 10, 1},
    {u"sv", u"november", 11, 0}, {u"sv", u"nov", 11, 1},
    {u"sv", u"december", 12, 0}, {u"sv", u"dec", 12, 1},

    {u"tr", u"ocak", 1, 0},
    {u"tr", u"\u015Fubat", 2, 0},
    {u"tr", u"mart", 3, 0},
    {u"tr", u"nisan", 4, 0},
    {u"tr", u"mayis", 5, 0},  // a plain i, unlike kasım and aralık
    {u"tr", u"haziran", 6, 0},
    {u"tr", u"temmuz", 7, 0},
    {u"tr", u"a\u011Fustos", 8, 0},
    {u"tr", u"eyl\u00FCl", 9, 0},
    {u"tr", u"ekim", 10, 0},
    {u"tr", u"kas\u0131m", 11, 0},
    {u"tr", u"aral\u0131k", 12, 0},

    {nullptr, nullptr, 0, 0},
};
// clang-format on

namespace {

// Turns the table into a lookup by spelling alone, so languages that share a spelling share one
// entry. In the present table such rows agree on the month and on the short-form flag, so only the
// language code of the later rows is lost. Keep that true when adding rows: a spelling that
// already stands for another month would be dropped without any error, and lookups would go on
// giving the earlier month. Putting a language in another place in the table can likewise change
// which code an entry carries.
std::map<std::u16string, SMonthName> BuildMonthNameMap() {
    // Keys are compared unit by unit, with no folding of case or of composed letters. A caller has
    // to bring its text to the table's form first: "Mar" does not match "mar", and an a followed
    // by a combining diaeresis does not match the single letter in the German name for March.
    // Walking the map gives the order of the code units, not the order of the months.
    std::map<std::u16string, SMonthName> map;
    // The end row's null language code stops the walk, so the table needs no separate count. It
    // has to stay the last row: without it the loop would run past the array, and a null code
    // further up would hide the rows below it. The end row's null name never reaches the key,
    // which matters because a std::u16string cannot be built from a null pointer. As an example,
    // "mar" is first met in the English rows and stored as en, 3, 1; the later Spanish, Italian,
    // Norwegian, Polish, Portuguese and Swedish rows with that spelling add nothing.
    for (const SMonthName* row = g_monthNames; row->m_languageCode; ++row)
        map.emplace(row->m_name, *row);  // a name already there keeps its first row
    // Returned by value: the local map is built in place or moved, so its entries are not copied a
    // second time. Each entry holds its own key text, while the row inside it still points at the
    // table's string literals, which last as long as the program.
    return map;
}

}  // namespace

// Gives every caller the same read-only map. Take the month and the flag from an entry, but do not
// read its language code as the language of the text: "januar" carries da even when the text is
// German or Norwegian, because the Danish row comes first. Code that has to respect a language
// must walk g_monthNames and compare the code itself. The map is const, so operator[] is not
// available; use find and compare with end() for a name that may be missing, since at() throws for
// one.
const std::map<std::u16string, SMonthName>& MonthNameMap() {
    // Built on the first call, not at program start, so that call pays for the allocations. The
    // language makes this initialization run once even when several threads arrive together: the
    // others wait until it is done. If the build throws, for example when memory runs out, the
    // exception reaches the caller, the map counts as not built, and the next call tries again.
    static const std::map<std::u16string, SMonthName> map = BuildMonthNameMap();
    // The reference stays valid until static objects are destroyed at program exit, so callers may
    // keep it but should not use it from destructors that run later. Nothing changes the map after
    // it is built, so concurrent lookups need no lock.
    return map;
}
