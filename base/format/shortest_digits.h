// Shortest decimal digits of a double (internal to the format area).
#ifndef BASE_FORMAT_SHORTEST_DIGITS_H_
#define BASE_FORMAT_SHORTEST_DIGITS_H_

namespace format_detail {

// The largest number of digits ShortestDigits writes.
constexpr int kMaxShortestDigits = 17;

// Writes the fewest decimal digits d1 d2 ... dn (as characters, d1 not '0')
// such that 0.d1d2...dn x 10^point reads back as exactly `value` under
// round-to-nearest-even; among equally short candidates the nearest one.
// `value` must be finite and greater than 0. Answers n.
int ShortestDigits(double value, char* digits, int* point);

}  // namespace format_detail

#endif  // BASE_FORMAT_SHORTEST_DIGITS_H_
