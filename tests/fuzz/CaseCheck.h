// Runs 13 doubles made from arbitrary bytes through the whole case computation (ComputeCase) and
// holds every reported point of a computed case to the contract, by the MPFR oracle: within
// 1e-12·L of each of the three surfaces; and, by the crossing oracle, every good crossing to being
// reported and every refusal to naming a cause the case has. Shared by the fuzzer and by the
// replay of its seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace prunik::fuzz {

// How the bytes become the 13 inputs: the first byte, modulo 5, picks the mode.
enum class CaseBytesMode {
    Raw,          // the next 13·8 bytes are the doubles F1, F2, a, u, fi, ag, bg in the machine's
                  // byte order; missing ones are the worked example's, and bytes that make a NaN
                  // or an infinity give no case
    Constructed,  // the next three bytes pick a row of the contract grid (shape, foci, scale),
                  // the rest are the draws of a case built around a known point (ContractCases.h)
    Perturbed,    // as Constructed, after a byte that picks one of the 13 values (modulo 13) and 8
                  // bytes of a double that replaces it
    Family,       // the next two bytes pick a family of ContractCases.h and its row (each modulo
                  // their number), the rest are the draws of its case
    Symmetric,    // as Family, after a byte that picks a symmetry of the geoid (modulo 16, 0 a
                  // turn about z by the first draw's angle) applied to the case
};
inline constexpr int kCaseBytesModes = 5;

// The inputs the bytes make and, for a symmetric case, the case before its symmetry.
struct CaseFromBytesResult {
    double values[13];
    bool symmetric;
    int symmetry;     // 0: a turn about z
    double base[13];  // set when symmetric
};
bool DecodeCaseBytes(const std::uint8_t* data, std::size_t size, CaseFromBytesResult& result);

// The 13 inputs the bytes make; false when they make no case.
bool CaseFromBytes(const std::uint8_t* data, std::size_t size, double (&values)[13]);

// Returns an empty text when every reported point meets the contract (or the bytes make no
// case, or the case is refused), else the first point that does not, with the case's inputs.
std::string CheckCaseContract(const std::uint8_t* data, std::size_t size);

// The same for 13 given inputs.
std::string CheckCaseContract(const double (&values)[13]);

// Returns an empty text when the case the bytes make (if any) meets the contract, reports every
// good crossing of the crossing oracle and refuses only for a cause it has, and a symmetric case
// gives as many points as the case before its symmetry where the oracle finds every crossing of
// both good; else the first fault, with the case's inputs.
std::string CheckCaseCrossings(const std::uint8_t* data, std::size_t size);

// The same for 13 given inputs, without the symmetry.
std::string CheckCaseCrossings(const double (&values)[13]);

}  // namespace prunik::fuzz
