// MPFR numbers whose digits lie in storage their owner holds (MPFR's custom interface), so that
// making, copying and dropping one never touches the heap. The oracles make millions of short-lived
// numbers per case. On the heap, under AddressSanitizer, each freed one would pass through the
// allocator's quarantine, spread over as many size classes as there are precisions, and each
// allocation would keep a stack trace for the life of the process: the sanitizer follows frame
// pointers, and mpfr_init2 (built without them) holds the new number's address in the frame
// pointer's register, so the trace runs on through the number's uninitialized fields and nearly
// every one differs. A fuzzer running the oracles grew so by some 15 KB an input. Test-only: never
// linked into the program.
#pragma once

#include <mpfr.h>

#include <cstdlib>

namespace prunik::geometry {

// The limbs that hold the digits of a number of up to Bits bits.
template <mpfr_prec_t Bits>
struct InlineDigits {
    static constexpr mpfr_prec_t kBits = Bits;
    static constexpr std::size_t kLimbs = (Bits + GMP_NUMB_BITS - 1) / GMP_NUMB_BITS;
    mp_limb_t limbs[kLimbs];
};

// Makes x a number of bits bits, +0, whose digits are those of `digits`; x is never given to
// mpfr_clear, mpfr_set_prec or mpfr_swap, and lives no longer than `digits`. A precision the
// storage can't hold aborts: the oracle would otherwise write past it.
template <mpfr_prec_t Bits>
void InitInline(mpfr_ptr x, mpfr_prec_t bits, InlineDigits<Bits>& digits) {
    if (bits < MPFR_PREC_MIN || bits > Bits || mpfr_custom_get_size(bits) > sizeof digits.limbs)
        std::abort();
    mpfr_custom_init(digits.limbs, bits);
    mpfr_custom_init_set(x, MPFR_ZERO_KIND, 0, bits, digits.limbs);
}

}  // namespace prunik::geometry
