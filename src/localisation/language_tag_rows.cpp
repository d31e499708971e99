// The language-tag tables' data: the tag of each language id and the tags that lead back to ids.
#include "localisation/language_tags.h"

// clang-format off
const LanguageTagRow kTagsById[] = {
    {2, u"ab"}, {3, u"aa"}, {4, u"af"}, {5, u"sq"}, {6, u"am"}, {7, u"ar"}, {8, u"ar-dz"},
    {9, u"ar-bh"}, {10, u"ar-eg"}, {11, u"ar-iq"}, {12, u"ar-jo"}, {13, u"ar-kw"}, {14, u"ar-lb"},
    {15, u"ar-ly"}, {16, u"ar-ma"}, {17, u"ar-om"}, {18, u"ar-qa"}, {19, u"ar-sa"}, {20, u"ar-sd"},
    {21, u"ar-sy"}, {22, u"ar-tn"}, {23, u"ar-ae"}, {24, u"ar-ye"}, {25, u"hy"}, {26, u"as"},
    {27, u"ast"}, {28, u"ay"}, {29, u"az"}, {30, u"az"}, {31, u"az"}, {32, u"ba"}, {33, u"eu"},
    {34, u"be"}, {35, u"bn"}, {36, u"dz"}, {37, u"bh"}, {38, u"bi"}, {40, u"br"}, {41, u"bg"},
    {42, u"my"}, {43, u"km"}, {44, u"ca"}, {45, u"zh-tw"}, {46, u"zh-cn"}, {47, u"zh-tw"},
    {48, u"zh-hk"}, {49, u"zh-mo"}, {50, u"zh-sg"}, {51, u"zh-tw"}, {52, u"co"}, {53, u"hr-hr"},
    {54, u"cs"}, {55, u"da"}, {56, u"nl"}, {57, u"nl-be"}, {58, u"en"}, {59, u"en-gb"},
    {60, u"en-us"}, {61, u"en-au"}, {62, u"en-bz"}, {63, u"en-bw"}, {64, u"en-ca"}, {65, u"en-cb"},
    {66, u"en-dk"}, {67, u"en-ie"}, {68, u"en-jm"}, {69, u"en-nz"}, {70, u"en-ph"}, {71, u"en-za"},
    {72, u"en-tt"}, {73, u"en-zw"}, {74, u"eo"}, {75, u"et"}, {76, u"fo"}, {77, u"fa"}, {78, u"fj"},
    {79, u"fi"}, {80, u"fr"}, {81, u"fr-be"}, {82, u"fr-ca"}, {83, u"fr-lu"}, {84, u"fr-mc"},
    {85, u"fr-ch"}, {86, u"fy"}, {87, u"gl"}, {88, u"ka"}, {89, u"de"}, {90, u"de-at"},
    {91, u"de-be"}, {92, u"de-li"}, {93, u"de-lu"}, {94, u"de-ch"}, {95, u"el-gr"}, {96, u"kl"},
    {97, u"gn"}, {98, u"gu"}, {99, u"ha"}, {100, u"he"}, {101, u"hi"}, {102, u"hu"}, {103, u"is"},
    {104, u"id"}, {105, u"ia"}, {106, u"ie"}, {107, u"iu"}, {108, u"ik"}, {109, u"ga"},
    {110, u"it"}, {111, u"it-ch"}, {112, u"ja"}, {113, u"jw"}, {114, u"kn"}, {115, u"ks"},
    {116, u"ks"}, {117, u"kk"}, {118, u"kw"}, {119, u"rw"}, {120, u"ky"}, {121, u"rn"},
    {123, u"ko"}, {124, u"ku"}, {125, u"lo"}, {126, u"la"}, {127, u"lv"}, {128, u"ln"},
    {129, u"lt"}, {130, u"mk"}, {131, u"mg"}, {132, u"ms"}, {133, u"ml"}, {134, u"ms"},
    {135, u"ms"}, {136, u"mt"}, {137, u"c"}, {138, u"mi"}, {139, u"mr"}, {140, u"mo"}, {141, u"mn"},
    {142, u"na"}, {143, u"ne"}, {144, u"ne-in"}, {145, u"nb"}, {146, u"nn"}, {147, u"oc"},
    {148, u"or"}, {149, u"om"}, {150, u"ps"}, {151, u"pl"}, {152, u"pt"}, {153, u"pt-br"},
    {154, u"pa"}, {155, u"qu"}, {156, u"rm"}, {157, u"ro"}, {158, u"ru"}, {159, u"ru-ua"},
    {160, u"se"}, {161, u"sm"}, {162, u"sg"}, {163, u"sa"}, {164, u"gd"}, {165, u"sr"},
    {166, u"sr-rs"}, {167, u"sr-rs@latin"}, {168, u"sh"}, {169, u"st"}, {170, u"tn"}, {171, u"sn"},
    {172, u"sd"}, {173, u"si"}, {174, u"ss"}, {175, u"sk"}, {176, u"sl"}, {177, u"so"},
    {178, u"es"}, {179, u"es-ar"}, {180, u"es-bo"}, {181, u"es-cl"}, {182, u"es-co"},
    {183, u"es-cr"}, {184, u"es-do"}, {185, u"es-ec"}, {186, u"es-sv"}, {187, u"es-gt"},
    {188, u"es-hn"}, {189, u"es-mx"}, {190, u"es-es"}, {191, u"es-ni"}, {192, u"es-pa"},
    {193, u"es-py"}, {194, u"es-pe"}, {195, u"es-pr"}, {196, u"es-uy"}, {197, u"es-us"},
    {198, u"es-ve"}, {199, u"su"}, {200, u"sw"}, {201, u"sv"}, {202, u"sv-fi"}, {203, u"tl"},
    {204, u"tg"}, {205, u"ta"}, {206, u"tt"}, {207, u"te"}, {208, u"th"}, {209, u"bo"},
    {210, u"ti"}, {211, u"to"}, {212, u"ts"}, {213, u"tr"}, {214, u"tk"}, {215, u"tw"},
    {216, u"ug"}, {217, u"uk"}, {218, u"ur"}, {219, u"ur-in"}, {220, u"ur-pk"}, {221, u"uz"},
    {222, u"uz"}, {223, u"uz"}, {224, u"ca"}, {225, u"vi"}, {226, u"vo"}, {227, u"cy"},
    {228, u"wo"}, {229, u"xh"}, {230, u"yi"}, {231, u"yo"}, {232, u"za"}, {233, u"zu"},
};

// Overrides the reverse lookup. FillIdByTag first gives each tag the lowest id that carries it,
// then assigns these rows over the result: "zh-tw" belongs to 45, 47 and 51 and would lead to 45,
// but the row here makes it 51. A round trip therefore need not end where it began, as 45 gives
// "zh-tw" and that gives 51. "ur" is carried by 218 alone, yet leads to 219, whose own tag is
// "ur-in". A new id that shares a tag needs a row here unless the lowest id is the wanted answer.
const TagLanguageRow kSharedTags[] = {
    {u"az", 31}, {u"ca", 224}, {u"ks", 116}, {u"ms", 134}, {u"ur", 219}, {u"uz", 223},
    {u"zh-tw", 51},
};

// Serves the way from tag to id only: "de-de" leads to 89, but GetTag(89) gives "de". FillIdByTag
// adds these rows last with emplace, which leaves an existing key alone, so a row repeating a tag
// from the tables above would have no effect. Tags must be in lower case, because
// xelt_GetLanguageFromName lower-cases A to Z in the name before it searches. The bare "zh", "hr"
// and "el" also catch the fallback in xelt_GetSystemLanguage to the part before the hyphen:
// "el-cy" is not found, then "el" gives 95.
const TagLanguageRow kFurtherTags[] = {
    {u"af-za", 4}, {u"sq-al", 5}, {u"eu-es", 33}, {u"be-by", 34}, {u"bg-bg", 41}, {u"zh", 45},
    {u"hr", 53}, {u"cs-cz", 54}, {u"da-dk", 55}, {u"nl-nl", 56}, {u"et-ee", 75}, {u"fo-fo", 76},
    {u"fa-ir", 77}, {u"fi-fi", 79}, {u"fr-fr", 80}, {u"gl-es", 87}, {u"ka-ge", 88}, {u"de-de", 89},
    {u"el", 95}, {u"kl-gl", 96}, {u"he-il", 100}, {u"hi-in", 101}, {u"hu-hu", 102}, {u"is-is", 103},
    {u"id-id", 104}, {u"ga-ie", 109}, {u"it-it", 110}, {u"ja-jp", 112}, {u"ks-in", 116},
    {u"kw-gb", 118}, {u"ko-kr", 123}, {u"ku-tr", 124}, {u"lv-lv", 127}, {u"lt-lt", 129},
    {u"mk-mk", 130}, {u"ms-bn", 134}, {u"ms-my", 135}, {u"mt-mt", 136}, {u"mr-in", 139},
    {u"ne-np", 143}, {u"nb-no", 145}, {u"nn-no", 146}, {u"pl-pl", 151}, {u"pt-pt", 152},
    {u"ro-ro", 157}, {u"ru-ru", 158}, {u"se-no", 160}, {u"sk-sk", 175}, {u"sl-si", 176},
    {u"sw-ke", 200}, {u"sv-se", 201}, {u"tl-ph", 203}, {u"th-th", 208}, {u"tr-tr", 213},
    {u"uk-ua", 217}, {u"ca-es", 224}, {u"vi-vn", 225},
};
// clang-format on

const std::size_t kTagsByIdCount = sizeof kTagsById / sizeof kTagsById[0];
// Counted here because sizeof needs the array's bound, which the header's declarations leave out.
// An added row is picked up without further change; the 7 rows now present make FillIdByTag's loop
// over them run 7 times.
const std::size_t kSharedTagsCount = sizeof kSharedTags / sizeof kSharedTags[0];
// A compile-time constant like the tables themselves, so it has its value before
// g_languageTagTables is constructed at load and loops up to it. A count worked out at run time
// could still be 0 at that point.
const std::size_t kFurtherTagsCount = sizeof kFurtherTags / sizeof kFurtherTags[0];
