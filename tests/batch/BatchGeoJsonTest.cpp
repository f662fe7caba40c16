// The GeoJSON writer: each feature's text exactly, as RFC 7946 and JSON have it, for a table of
// points and names; the comma filter over the features' text cut anywhere.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "batch/BatchGeoJson.h"

using namespace prunik::batch;

namespace {

struct FeatureRow {
    const char* what;
    FeatureCase c;
    int i, j;
    double numbers[kNumberColumns];  // x y z PF1 PF2 sum angle residual latitude longitude
    bool first;
    const char* expected;
};

const FeatureRow kFeatures[] = {
    {"the worked example's first point, the first feature",
     {{}, 2},
     2,
     1,
     {1.901281000393141, -5.458343818388123, 1.3415407078058261, 7.862660125049143,
      8.137339874950857, 16, 60.00000000000001, 4.141652298894627e-17, 18.480903042954566,
      -70.7954637033573},
     true,
     "\n{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":"
     "[-70.7954637033573,18.480903042954566]},\"properties\":{\"case\":2,\"i\":2,\"j\":1,"
     "\"x\":1.901281000393141,\"y\":-5.458343818388123,\"z\":1.3415407078058261,"
     "\"PF1\":7.862660125049143,\"PF2\":8.137339874950857,\"sum\":16.0,"
     "\"angle\":60.00000000000001,\"residual\":4.141652298894627e-17,"
     "\"latitude\":18.480903042954566,\"longitude\":-70.7954637033573}}"},
    {"a named case after another: whole numbers as reals, an exponent kept, a negative zero",
     {"north", 0},
     1,
     2,
     {6376933, -0.0, 2e6, 1e21, 1.5e-300, 2e+06, 10, -0.0, 0, 180},
     false,
     ",\n{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[180.0,0.0]},"
     "\"properties\":{\"case\":\"north\",\"i\":1,\"j\":2,\"x\":6376933.0,\"y\":-0.0,"
     "\"z\":2e+06,\"PF1\":1e+21,\"PF2\":1.5e-300,\"sum\":2e+06,\"angle\":10.0,"
     "\"residual\":-0.0,\"latitude\":0.0,\"longitude\":180.0}}"},
};

TEST(BatchGeoJson, FeaturesAreTheirTextExactly) {
    for (const FeatureRow& row : kFeatures) {
        RowText out;
        out.Append("before");
        AppendGeoJsonFeature(row.c, row.i, row.j, row.numbers, row.first, out);
        EXPECT_EQ(out.View(), std::string("before") + row.expected) << row.what;
    }
}

// The case property of a name: its quote and backslash escaped, UTF-8 kept, and each stretch of
// bytes that begins no character one U+FFFD, as Unicode's practice has it.
struct NameRow {
    std::string_view name;
    std::string_view property;  // as the feature writes it, quotes and all
};

#define FFFD "\xEF\xBF\xBD"
const NameRow kNames[] = {
    {"plain", "\"plain\""},
    {"q\"uote", "\"q\\\"uote\""},
    {"back\\slash", "\"back\\\\slash\""},
    {"Brno-\xC5\xBD"
     "idenice",
     "\"Brno-\xC5\xBD"
     "idenice\""},                                                 // two bytes
    {"\xE6\x9D\xB1\xE4\xBA\xAC", "\"\xE6\x9D\xB1\xE4\xBA\xAC\""},  // three bytes each
    {"globe\xF0\x9F\x8C\x8D", "\"globe\xF0\x9F\x8C\x8D\""},        // four bytes
    {"latin1-\xE9t\xE9", "\"latin1-" FFFD "t" FFFD "\""},          // a lead cut short
    {"cut-\xE2\x82", "\"cut-" FFFD "\""},                          // one stretch
    {"cut-\xE2\x82x", "\"cut-" FFFD "x\""},
    {"over\xC0\xAF"
     "long",
     "\"over" FFFD FFFD "long\""},                                    // C0 leads nothing
    {"sur\xED\xA0\x80rogate", "\"sur" FFFD FFFD FFFD "rogate\""},     // ED A0: no surrogate
    {"beyond\xF4\x90\x80\x80", "\"beyond" FFFD FFFD FFFD FFFD "\""},  // past U+10FFFF
    {"\x80stray", "\"" FFFD "stray\""},
    {"\xF0\x9F\x8C", "\"" FFFD "\""},  // four cut to three
    {"\xEF\xBF\xBD", "\"" FFFD "\""},  // U+FFFD itself
};
#undef FFFD

TEST(BatchGeoJson, NamesAreUtf8JsonStrings) {
    const double numbers[kNumberColumns] = {};
    for (const NameRow& row : kNames) {
        RowText written;
        AppendGeoJsonFeature({row.name, 0}, 1, 1, numbers, true, written);
        const std::string_view out = written.View();
        const std::size_t at = out.find("\"case\":") + 7;
        const std::size_t end = out.find(",\"i\":", at);
        EXPECT_EQ(out.substr(at, end - at), row.property) << row.name;
    }
}

TEST(BatchGeoJson, TheFilterDropsTheCommaBeforeTheFirstFeatureWhereverTheTextIsCut) {
    RowText written, wanted;
    const double numbers[kNumberColumns] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int k = 1; k <= 3; ++k)
        AppendGeoJsonFeature({{}, static_cast<unsigned long long>(k)}, 1, 1, numbers, false,
                             written);
    for (int k = 1; k <= 3; ++k)
        AppendGeoJsonFeature({{}, static_cast<unsigned long long>(k)}, 1, 1, numbers, k == 1,
                             wanted);
    const std::string features(written.View()), expected(wanted.View());
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, features.size() / 2, features.size()}) {
        GeoJsonCommaFilter filter;
        std::string passed;
        passed += filter.Pass(std::string_view(features).substr(0, cut));
        passed += filter.Pass(std::string_view(features).substr(cut));
        EXPECT_EQ(passed, expected) << cut;
    }
    GeoJsonCommaFilter none;
    EXPECT_EQ(std::string(none.Pass("")) + std::string(none.Pass("")), "");
    const std::string empty = std::string(kGeoJsonOpening) + std::string(kGeoJsonClosing);
    EXPECT_EQ(empty, "{\"type\":\"FeatureCollection\",\"features\":[\n]}\n");
}

}  // namespace
