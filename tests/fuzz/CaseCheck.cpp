/*
 * Turns fuzz bytes into the 13 inputs of a case and checks what the program computes for them.
 * DecodeCaseBytes builds the inputs, and bytes that make no case pass the checks with an empty
 * text. One check measures the reported points against an oracle; the other looks at the crossings
 * and, for a symmetric case, also sets the result beside that of the case before its symmetry.
 */
#include "tests/fuzz/CaseCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "case/Case.h"
#include "tests/geometry/ContractCases.h"
#include "tests/geometry/ContractOracle.h"
#include "tests/geometry/CrossingCheck.h"

namespace prunik::fuzz {

using namespace geometry;

using namespace prunik::cases;

namespace {

// F1, F2, a, u, fi, ag, bg of the worked example.
constexpr double kExample[13] = {2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5};

// Copies the bytes because they need not be aligned as a double has to be for a direct read.
double DoubleAt(const std::uint8_t* bytes) {
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace

// On false, result may be untouched or half filled, so callers must not read it. symmetry and base
// have meaning only when symmetric is set.
bool DecodeCaseBytes(const std::uint8_t* data, std::size_t size, CaseFromBytesResult& result) {
    if (size == 0)
        return false;
    double(&values)[13] = result.values;
    result.symmetric = false;
    const CaseBytesMode mode = static_cast<CaseBytesMode>(data[0] % kCaseBytesModes);
    ++data, --size;
    if (mode == CaseBytesMode::Raw) {
        std::copy(std::begin(kExample), std::end(kExample), values);
        // Each full 8 bytes replace the next value: 24 bytes set the first three and leave ten
        // from the example. Fewer than 8 left over are ignored.
        for (int k = 0; k < 13 && size >= 8; ++k, data += 8, size -= 8)
            values[k] = DoubleAt(data);
    } else if (mode == CaseBytesMode::Family || mode == CaseBytesMode::Symmetric) {
        const std::size_t header = mode == CaseBytesMode::Symmetric ? 3 : 2;
        if (size < header)
            return false;
        const CaseFamily family = kFamilies[data[0] % std::size(kFamilies)];
        const int row = data[1] % FamilyRows(family);
        result.symmetric = mode == CaseBytesMode::Symmetric;
        result.symmetry = result.symmetric ? data[2] % kExactSymmetries : 0;
        data += header, size -= header;
        ByteDraws draws(data, size);
        FamilyCase c;
        if (!ConstructFamilyCase(family, row, draws, c))
            return false;
        std::copy(std::begin(c.values), std::end(c.values), values);
        if (result.symmetric) {
            // base keeps the case as constructed, before it is turned or mapped, for
            // CheckCaseCrossings to compare with.
            std::copy(std::begin(c.values), std::end(c.values), result.base);
            if (result.symmetry > 0)
                ApplySymmetry(result.symmetry, c.values, values);
            else
                TurnCase(c.values, 6.283185307179586L * draws.Uniform(), nullptr, values);
        }
    } else {
        if (size < 3)
            return false;
        const int shape = data[0] % std::size(kGridShapes);
        const int foci = data[1] % std::size(kGridFoci);
        const int scale = data[2] % std::size(kGridScales);
        data += 3, size -= 3;
        int replaced = -1;
        double replacement = 0;
        if (mode == CaseBytesMode::Perturbed) {
            if (size < 9)
                return false;
            replaced = data[0] % 13;
            replacement = DoubleAt(data + 1);
            data += 9, size -= 9;
        }
        ByteDraws draws(data, size);
        ConstructedCase c;
        if (!ConstructCase(kGridShapes[shape], kGridFoci[foci], kGridScales[scale], draws, c))
            return false;
        std::copy(std::begin(c.values), std::end(c.values), values);
        // Done after the construction, which therefore never sees the replacement; the changed
        // case need no longer pass through the point it was built around.
        if (replaced >= 0)
            values[replaced] = replacement;
    }
    // The contract speaks of finite inputs.
    return std::all_of(std::begin(values), std::end(values),
                       [](double v) { return std::isfinite(v); });
}

// Leaves values as they were when it returns false.
bool CaseFromBytes(const std::uint8_t* data, std::size_t size, double (&values)[13]) {
    CaseFromBytesResult result;
    if (!DecodeCaseBytes(data, size, result))
        return false;
    std::copy(std::begin(result.values), std::end(result.values), values);
    return true;
}

std::string CheckCaseContract(const double (&values)[13]) {
    RunInputsRecord inputs;
    BindValues(values, inputs);
    CaseResult result;
    ComputeCase(inputs, result);
    // A refused case, or one without lines, has no points to measure and so passes.
    if (result.status != CaseStatus::Computed || !result.points.linesFound)
        return "";
    // Built once from the inputs and used for each of the up to four points.
    ContractOracle oracle(values);
    for (int i = 0; i < 2; ++i) {
        if (!result.points.line[i].valid)
            continue;
        for (int j = 0; j < 2; ++j) {
            const Vec4& X = result.points.line[i].point[j];
            const ContractDistances d = oracle.Measure(X.x, X.y, X.z);
            if (d.Met())
                continue;
            char text[256];
            // Indexes are shown from 1, and %.17g prints enough digits to get the same double
            // back.
            std::snprintf(text, sizeof text,
                          "point %d,%d (%.17g, %.17g, %.17g) lies %.3g L off the %s (L = %.17g)",
                          i + 1, j + 1, X.x, X.y, X.z, d.Worst(), d.WorstSurface(), oracle.Scale());
            return text + std::string(": ") + DescribeInputs(values);
        }
    }
    return "";
}

std::string CheckCaseContract(const std::uint8_t* data, std::size_t size) {
    double values[13];
    if (!CaseFromBytes(data, size, values))
        return "";
    return CheckCaseContract(values);
}

std::string CheckCaseCrossings(const double (&values)[13]) {
    CrossingVerdict verdict;
    CheckCrossings(values, verdict);
    return verdict.problem;
}

std::string CheckCaseCrossings(const std::uint8_t* data, std::size_t size) {
    CaseFromBytesResult decoded;
    if (!DecodeCaseBytes(data, size, decoded))
        return "";
    CrossingVerdict verdict;
    CheckCrossings(decoded.values, verdict);
    // The case's own problem goes first; without a symmetry there is nothing to compare it with.
    if (!verdict.problem.empty() || !decoded.symmetric)
        return verdict.problem;
    CrossingVerdict base;
    CheckCrossings(decoded.base, base);
    // Results are compared only if SameCountUnderSymmetry allows it for the two sections;
    // otherwise the case passes. When it does, both the status and the point count must match.
    const bool comparable =
        SameCountUnderSymmetry(decoded.symmetry > 0, verdict.section, base.section);
    if (!comparable || (verdict.program.status == base.program.status &&
                        verdict.program.points.count == base.program.points.count))
        return "";
    char text[160];
    std::snprintf(text, sizeof text, "symmetry %d gives %d points (%s), the case before it %d (%s)",
                  decoded.symmetry, verdict.program.points.count,
                  RefusalName(verdict.program.refusal), base.program.points.count,
                  RefusalName(base.program.refusal));
    return text + std::string(": ") + DescribeInputs(decoded.values) +
           "; before: " + DescribeInputs(decoded.base);
}

}  // namespace prunik::fuzz
