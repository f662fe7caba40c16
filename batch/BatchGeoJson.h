// The batch's points as GeoJSON (RFC 7946): a FeatureCollection of Point features, one a point,
// each at its [longitude, latitude] in degrees, with its case, its label i, j and its control data
// as properties named as the CSV's columns (case, i, j, x, y, z, PF1, PF2, sum, angle, residual,
// latitude, longitude), every number in its shortest text that reads back as the same double, as
// the CSV has it (with ".0" after a whole number's, so that every one reads as a real). A case
// without a point has no feature. The writer of `prunik --batch --format
// geojson` and of the Python module's to_geojson.
#pragma once

#include <string_view>

#include "batch/BatchRows.h"

namespace prunik::batch {

// The text before the features, and after them.
inline constexpr std::string_view kGeoJsonOpening =
    "{\"type\":\"FeatureCollection\",\"features\":[";
inline constexpr std::string_view kGeoJsonClosing = "\n]}\n";

// The case a feature belongs to: a line's number (or a row's), or with --id its name.
struct FeatureCase {
    std::string_view name;  // the name; empty for a numbered case
    unsigned long long number;
};

// Appends one point's feature, on a line of its own: after ",\n", or after "\n" alone for the
// first feature of the collection. In a name that is not UTF-8, as JSON's text must be, each
// stretch of bytes that begins no character is one U+FFFD, as Unicode advises and Python's
// decoder does.
// The point's numbers are in the CSV's order: x y z PF1 PF2 sum angle residual latitude
// longitude.
void AppendGeoJsonFeature(const FeatureCase& c, int i, int j,
                          const double (&numbers)[kNumberColumns], bool first, RowText& out);

// For a writer whose features are formed apart from one another (jobs on many threads), each
// after ",\n", which writes the opening first: the features as they go out after it, with the
// comma dropped that would begin them. Fed the features' text in order, in pieces of any size.
struct GeoJsonCommaFilter {
    bool started = false;  // some text has been passed on

    // The part of data to pass on.
    std::string_view Pass(std::string_view data);
};

}  // namespace prunik::batch
