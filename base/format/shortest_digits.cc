// Shortest round-trip digits by exact big-integer arithmetic.
//
// The value and the halfway points to its neighbours are kept as exact
// fractions r/s, (r - m-)/s and (r + m+)/s scaled to [0.1, 1); digits are taken
// off the top until the rest of the interval can be closed with one digit. This
// is slow next to table-driven methods but small, and exact for every double,
// subnormals included.
#include "shortest_digits.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/check.h"

namespace format_detail {
namespace {

// 2^1076 (the scale of the smallest subnormal) times a few decimal digits of
// headroom fits well inside 40 words.
constexpr int kWords = 40;

class BigNum {
 public:
  explicit BigNum(uint64_t value = 0) {
    while (value) {
      Push(static_cast<uint32_t>(value));
      value >>= 32;
    }
  }

  void ShiftLeft(int bits) {
    if (!used_) return;
    const int whole = bits / 32;
    const int part = bits % 32;
    if (part) {
      uint32_t carry = 0;
      for (int i = 0; i < used_; ++i) {
        const uint32_t word = words_[i];
        words_[i] = (word << part) | carry;
        carry = word >> (32 - part);
      }
      if (carry) Push(carry);
    }
    if (whole) {
      BASE_DCHECK(used_ + whole <= kWords);
      std::memmove(words_ + whole, words_, sizeof(uint32_t) * static_cast<size_t>(used_));
      std::memset(words_, 0, sizeof(uint32_t) * static_cast<size_t>(whole));
      used_ += whole;
    }
  }

  void MulSmall(uint32_t factor) {
    uint64_t carry = 0;
    for (int i = 0; i < used_; ++i) {
      const uint64_t product = static_cast<uint64_t>(words_[i]) * factor + carry;
      words_[i] = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry) Push(static_cast<uint32_t>(carry));
  }

  void MulPow10(int exponent) {
    static const uint32_t kSmall[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    for (; exponent >= 9; exponent -= 9) MulSmall(1000000000);
    if (exponent) MulSmall(kSmall[exponent]);
  }

  void Add(const BigNum& other) {
    const int n = used_ > other.used_ ? used_ : other.used_;
    uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
      const uint64_t sum = static_cast<uint64_t>(i < used_ ? words_[i] : 0) +
                           (i < other.used_ ? other.words_[i] : 0) + carry;
      words_[i] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
    used_ = n;
    if (carry) Push(static_cast<uint32_t>(carry));
  }

  void Subtract(const BigNum& other) {
    BASE_DCHECK(Compare(*this, other) >= 0);
    uint32_t borrow = 0;
    for (int i = 0; i < used_; ++i) {
      const uint64_t take = static_cast<uint64_t>(i < other.used_ ? other.words_[i] : 0) + borrow;
      borrow = words_[i] < take ? 1 : 0;
      words_[i] = static_cast<uint32_t>(words_[i] - take);
    }
    while (used_ && !words_[used_ - 1]) --used_;
  }

  // Replaces *this by its remainder modulo `divisor` and answers the quotient,
  // which the caller knows to be below 10.
  int DivideSmallQuotient(const BigNum& divisor) {
    int quotient = 0;
    while (Compare(*this, divisor) >= 0) {
      Subtract(divisor);
      ++quotient;
    }
    return quotient;
  }

  static int Compare(const BigNum& a, const BigNum& b) {
    if (a.used_ != b.used_) return a.used_ < b.used_ ? -1 : 1;
    for (int i = a.used_ - 1; i >= 0; --i) {
      if (a.words_[i] != b.words_[i]) return a.words_[i] < b.words_[i] ? -1 : 1;
    }
    return 0;
  }

  // Compares a + b with c.
  static int CompareSum(const BigNum& a, const BigNum& b, const BigNum& c) {
    BigNum sum = a;
    sum.Add(b);
    return Compare(sum, c);
  }

 private:
  void Push(uint32_t word) {
    BASE_DCHECK(used_ < kWords);
    words_[used_++] = word;
  }

  uint32_t words_[kWords] = {};
  int used_ = 0;  // no leading zero words, so Compare can go by length
};

int BitLength(uint64_t value) {
  int n = 0;
  while (value) {
    ++n;
    value >>= 1;
  }
  return n;
}

}  // namespace

int ShortestDigits(double value, char* digits, int* point) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t f = biased ? fraction | (uint64_t{1} << 52) : fraction;
  const int e = biased ? biased - 1075 : -1074;
  // Round-to-nearest-even reads a halfway point back as the even neighbour,
  // so an even mantissa owns the ends of its interval.
  const bool even = (f & 1) == 0;
  // At a power of two the gap below is half the gap above.
  const bool unequal = biased > 1 && fraction == 0;

  BigNum r(f), s, mPlus, mMinus;
  if (e >= 0) {
    r.ShiftLeft(e + (unequal ? 2 : 1));
    s = BigNum(unequal ? 4 : 2);
    mPlus = BigNum(1);
    mPlus.ShiftLeft(e + (unequal ? 1 : 0));
    mMinus = BigNum(1);
    mMinus.ShiftLeft(e);
  } else {
    r.ShiftLeft(unequal ? 2 : 1);
    s = BigNum(1);
    s.ShiftLeft(-e + (unequal ? 2 : 1));
    mPlus = BigNum(unequal ? 2 : 1);
    mMinus = BigNum(1);
  }

  // An estimate of the decimal exponent that is never too large; the loop
  // below raises it until the upper end of the interval lies below 10^k.
  int k = static_cast<int>(std::ceil((e + BitLength(f) - 1) * 0.30102999566398114 - 1e-10));
  if (k >= 0) {
    s.MulPow10(k);
  } else {
    r.MulPow10(-k);
    mPlus.MulPow10(-k);
    mMinus.MulPow10(-k);
  }
  while (BigNum::CompareSum(r, mPlus, s) >= (even ? 0 : 1)) {
    s.MulSmall(10);
    ++k;
  }

  int n = 0;
  for (;;) {
    r.MulSmall(10);
    mPlus.MulSmall(10);
    mMinus.MulSmall(10);
    int digit = r.DivideSmallQuotient(s);
    const int low = BigNum::Compare(r, mMinus);
    const int high = BigNum::CompareSum(r, mPlus, s);
    bool closeLow = even ? low <= 0 : low < 0;
    bool closeHigh = even ? high >= 0 : high > 0;
    // Seventeen digits always identify a double; the guard only keeps the
    // buffer bound independent of that fact.
    if (n + 1 == kMaxShortestDigits) closeLow = closeHigh = true;
    if (!closeLow && !closeHigh) {
      digits[n++] = static_cast<char>('0' + digit);
      continue;
    }
    if (closeLow && closeHigh) {
      BigNum twice = r;
      twice.ShiftLeft(1);
      if (BigNum::Compare(twice, s) >= 0) ++digit;
    } else if (closeHigh) {
      ++digit;
    }
    digits[n++] = static_cast<char>('0' + digit);
    break;
  }
  *point = k;
  return n;
}

}  // namespace format_detail
