/*
 * Precomputes hand scores so that they can be looked up instead of counted. Hands are reduced to
 * sorted multisets of values, and multisetNumber turns a multiset into an array index. The build
 * lists the multisets of one to five values, counts them into packed records, and links a multiset
 * to the one reached by adding a value. Points come from the records, and the best and mean
 * outcomes come from the points, so the steps must keep that order. Suits play no part in the
 * records, so flushes are left out.
 */
#include "cards/ScoreTable.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <stdexcept>
#include <vector>

#include "cards/Scoring.h"

namespace cards {
namespace {

// Also the capacity of Values. Functions that take a size use only that many leading entries and
// ignore the rest.
constexpr int MAX_CARDS = 5;
using Values = std::array<int, MAX_CARDS>;

// C(n, k), exact at every step.
std::size_t binomial(int n, int k) {
    // The zero for k above n is relied on twice: by multisetNumber for low values, and by the draw
    // weights when a value has too few cards left. C(6, 2) runs 6 / 1 = 6, then 6 * 5 / 2 = 15.
    if (k < 0 || k > n) return 0;
    std::size_t result = 1;
    for (int i = 0; i < k; ++i) result = result * static_cast<std::size_t>(n - i) / static_cast<std::size_t>(i + 1);
    return result;
}

void sortValues(Values& values, std::size_t size) {
    for (std::size_t i = 1; i < size; ++i) {
        for (std::size_t j = i; j > 0 && values[j - 1] > values[j]; --j) {
            const int earlier = values[j - 1];
            values[j - 1] = values[j];
            values[j] = earlier;
        }
    }
}

// The number of a sorted multiset among those of its size: v(i) + i rises strictly, and its colex rank
// counts the smaller combinations.
std::size_t multisetNumber(const Values& sorted, std::size_t size) {
    // The input must be sorted. For pairs, {0, 0} gives 0, {0, 1} gives C(0, 1) + C(2, 2) = 1, {1,
    // 1} gives 1 + 1 = 2, and {12, 12} gives 12 + 78 = 90, the last of the 91 pairs.
    std::size_t number = 0;
    for (std::size_t i = 0; i < size; ++i) number += binomial(sorted[i] + static_cast<int>(i), static_cast<int>(i) + 1);
    return number;
}

// Every multiset of `size` values, at its own number.
std::vector<Values> listMultisets(std::size_t size, std::size_t count) {
    // The count must be the number of multisets of this size, since the numbers index the vector
    // directly.
    std::vector<Values> multisets(count);
    Values values{};  // non-decreasing; counts up like an odometer whose digits never fall below the one before
    for (std::size_t listed = 0; listed < count; ++listed) {
        multisets[multisetNumber(values, size)] = values;
        std::size_t digit = size;
        while (digit > 0 && values[digit - 1] == VALUE_COUNT - 1) --digit;
        if (digit == 0) break;
        // Raises the last digit that is not yet at 12 and resets those after it to the same value,
        // not to 0: {0, 12} is followed by {1, 1}, because {1, 0} would be {0, 1} again.
        ++values[digit - 1];
        for (std::size_t i = digit; i < size; ++i) values[i] = values[digit - 1];
    }
    return multisets;
}

unsigned pack(int count, ScoreTable::Field field) {
    // An oversized count would spill into the neighbouring field and corrupt it unnoticed, so the
    // build stops instead. A field of width 2 takes 0 to 3.
    if (count < 0 || count >= (1 << field.width)) throw std::logic_error("a count does not fit its field");
    return static_cast<unsigned>(count) << field.shift;
}

// The record of sorted values, counted as calculateHand counts them: groups of equal values, runs over the
// run values in ascending order, fifteens over the fifteen values.
std::uint16_t recordOf(const Values& sorted, std::size_t size) {
    std::array<int, VALUE_COUNT> held{};
    std::array<int, MAX_CARDS> runValues{};
    std::array<int, MAX_CARDS> fifteenValues{};
    for (std::size_t i = 0; i < size; ++i) {
        ++held[static_cast<std::size_t>(sorted[i])];
        // The ten reads as '1' here, the same character that ReferenceScoring takes from position
        // 1 of a code such as "S10".
        const char character = VALUE_TEXTS[static_cast<std::size_t>(sorted[i])][0];
        runValues[i] = Scoring::charToRunValue(character);
        fifteenValues[i] = Scoring::charToFifteenValue(character);
    }
    int pairs = 0;
    int triplets = 0;
    int quadruplets = 0;
    // Five equal values match none of the sizes. Such multisets are still numbered and recorded,
    // though no deck of four suits can deal them.
    for (const int count : held) {
        pairs += count == 2 ? 1 : 0;
        triplets += count == 3 ? 1 : 0;
        quadruplets += count == 4 ? 1 : 0;
    }
    // The spans stop at size, because the unused zeros behind it would otherwise be counted as
    // cards.
    const auto [runs, runLength] = Scoring::countRuns(std::span<const int>(runValues.data(), size));
    const int fifteens = Scoring::count15s(std::span<const int>(fifteenValues.data(), size));
    return static_cast<std::uint16_t>(
        pack(pairs, ScoreTable::PAIRS_FIELD) | pack(triplets, ScoreTable::TRIPLETS_FIELD) |
        pack(quadruplets, ScoreTable::QUADRUPLETS_FIELD) | pack(fifteens, ScoreTable::FIFTEENS_FIELD) |
        pack(runLength == 3 ? runs : 0, ScoreTable::RUNS_OF_THREE_FIELD) |
        pack(runLength == 4 ? runs : 0, ScoreTable::RUNS_OF_FOUR_FIELD) |
        pack(runLength == 5 ? runs : 0, ScoreTable::RUNS_OF_FIVE_FIELD));
}

// The number of the multiset `multiset` (of `size` values) with `value` added.
std::size_t numberWith(Values multiset, std::size_t size, int value) {
    // The multiset is a copy, so the caller's stays as it was; size must be below MAX_CARDS.
    // Adding 5 to {3, 7} gives {3, 5, 7}, number 3 + 15 + 84 = 102.
    multiset[size] = value;
    sortValues(multiset, size + 1);
    return multisetNumber(multiset, size + 1);
}

void recordFewer(ScoreTable& table, const std::vector<Values>& multisets, std::size_t size) {
    for (std::size_t m = 0; m < multisets.size(); ++m) {
        table.recordOfFewer[ScoreTable::FEWER_START[size] + m] = recordOf(multisets[m], size);
    }
}

// Points of a record, flush aside, as HandScore::getTotalScore counts them.
std::uint8_t pointsOf(unsigned record) {
    // One triplet and four fifteens make 6 + 8 = 14 points.
    const int points = 2 * ScoreTable::read(record, ScoreTable::PAIRS_FIELD) +
                       6 * ScoreTable::read(record, ScoreTable::TRIPLETS_FIELD) +
                       12 * ScoreTable::read(record, ScoreTable::QUADRUPLETS_FIELD) +
                       2 * ScoreTable::read(record, ScoreTable::FIFTEENS_FIELD) +
                       3 * ScoreTable::read(record, ScoreTable::RUNS_OF_THREE_FIELD) +
                       4 * ScoreTable::read(record, ScoreTable::RUNS_OF_FOUR_FIELD) +
                       5 * ScoreTable::read(record, ScoreTable::RUNS_OF_FIVE_FIELD);
    return static_cast<std::uint8_t>(points);
}

}  // namespace

ScoreTable buildScoreTable() {
    ScoreTable table;
    const std::vector<Values> singles = listMultisets(1, VALUE_COUNT);
    const std::vector<Values> pairs = listMultisets(2, ScoreTable::PAIRS);
    const std::vector<Values> triples = listMultisets(3, ScoreTable::TRIPLES);
    const std::vector<Values> quadruples = listMultisets(4, ScoreTable::QUADRUPLES);
    const std::vector<Values> fives = listMultisets(5, ScoreTable::FIVES);

    // Counts the 6188 multisets of five once; the loop below copies these records to the several
    // quadruple and value combinations that lead to the same five.
    std::vector<std::uint16_t> recordOfFiveNumber(ScoreTable::FIVES);
    for (std::size_t m = 0; m < ScoreTable::FIVES; ++m) recordOfFiveNumber[m] = recordOf(fives[m], 5);

    for (int value = 0; value < VALUE_COUNT; ++value) {
        const auto v = static_cast<std::size_t>(value);
        for (std::size_t m = 0; m < VALUE_COUNT; ++m) {
            // Rows are multisets and columns are added values. Pair numbers end at 90 and fit a
            // byte; triple numbers go up to 454 and need 16 bits.
            table.pairOf[m * VALUE_COUNT + v] = static_cast<std::uint8_t>(numberWith(singles[m], 1, value));
        }
        for (std::size_t m = 0; m < ScoreTable::PAIRS; ++m) {
            table.tripleOf[m * VALUE_COUNT + v] = static_cast<std::uint16_t>(numberWith(pairs[m], 2, value));
        }
        for (std::size_t m = 0; m < ScoreTable::QUADRUPLES; ++m) {
            table.recordOfFive[m * VALUE_COUNT + v] = recordOfFiveNumber[numberWith(quadruples[m], 4, value)];
        }
    }

    for (std::size_t a = 0; a < ScoreTable::PAIRS; ++a) {
        for (std::size_t b = 0; b < ScoreTable::PAIRS; ++b) {
            // The last 0 only fills the array; sorting and numbering stop at four values.
            Values four{pairs[a][0], pairs[a][1], pairs[b][0], pairs[b][1], 0};
            sortValues(four, 4);
            table.quadrupleOf[a * ScoreTable::PAIRS + b] = static_cast<std::uint16_t>(multisetNumber(four, 4));
        }
    }

    table.recordOfFewer[0] = recordOf(Values{}, 0);
    recordFewer(table, singles, 1);
    recordFewer(table, pairs, 2);
    recordFewer(table, triples, 3);
    recordFewer(table, quadruples, 4);

    // Must come before the entries below, so that character pairs that begin no card code read as
    // NO_CARD.
    table.cardOfCharacters.fill(ScoreTable::NO_CARD);
    for (int index = 0; index < CARD_COUNT; ++index) {
        const auto card = static_cast<CardIndex>(index);
        // Suit in the high four bits, value in the low four: the king of hearts is 3 * 16 + 12 =
        // 60.
        const auto entry = static_cast<std::uint8_t>(suitOf(card) << 4 | valueOf(card));
        table.cardOfIndex[card] = entry;
        // Only characters 0 and 1 count, so "S10" is entered as "S1", which is the ten of spades.
        const std::string_view code = cardCodeOf(card);
        std::uint16_t characters = 0;
        // The key is the two bytes in the machine's own byte order, so a lookup has to load its
        // characters the same way. Codes have at least two characters, so the copy stays within
        // the text.
        std::memcpy(&characters, code.data(), sizeof characters);
        table.cardOfCharacters[characters] = entry;
    }

    for (std::size_t m = 0; m < ScoreTable::TRIPLES; ++m) {
        for (int value = 0; value < VALUE_COUNT; ++value) {
            table.quadrupleOfTriple[m * VALUE_COUNT + static_cast<std::size_t>(value)] =
                static_cast<std::uint16_t>(numberWith(triples[m], 3, value));
        }
    }
    // Totals are derived from the records, which must all be filled by now.
    for (std::size_t i = 0; i < table.recordOfFive.size(); ++i) table.totalOfFive[i] = pointsOf(table.recordOfFive[i]);
    for (std::size_t i = 0; i < table.recordOfFewer.size(); ++i)
        table.totalOfFewer[i] = pointsOf(table.recordOfFewer[i]);

    // Indexed by size. The empty multiset has no list, so slot 0 is null and the loops treat size
    // 0 as a single multiset without values.
    const std::array<const std::vector<Values>*, 5> bySize{nullptr, &singles, &pairs, &triples, &quadruples};
    for (std::size_t size = 0; size < 5; ++size) {
        const std::size_t count = size == 0 ? 1 : bySize[size]->size();
        for (std::size_t m = 0; m < count; ++m) {
            const Values multiset = size == 0 ? Values{} : (*bySize[size])[m];
            for (int value = 0; value < VALUE_COUNT; ++value) {
                // An id is the start of its size plus the number within that size, so adding a
                // card moves from one size's block to the next.
                const std::size_t id = ScoreTable::FEWER_START[size + 1] + numberWith(multiset, size, value);
                table.idWithValue[(ScoreTable::FEWER_START[size] + m) * VALUE_COUNT + static_cast<std::size_t>(value)] =
                    static_cast<std::uint16_t>(id);
            }
        }
    }
    for (std::size_t i = 0; i < ScoreTable::FEWER_START[5]; ++i) table.pointsOfId[i] = table.totalOfFewer[i];
    // Reads the records by number, since recordOfFive is laid out by quadruple and value. The
    // averages below depend on these points.
    for (std::size_t m = 0; m < ScoreTable::FIVES; ++m)
        table.pointsOfId[ScoreTable::FEWER_START[5] + m] = pointsOf(recordOfFiveNumber[m]);

    // The completions of a multiset of k values are the multisets of 5 - k values, each as likely as the
    // ways to draw it from the four cards of each value less those the multiset holds.
    const std::array<const std::vector<Values>*, 6> completionsOf{nullptr, &singles, &pairs, &triples, &quadruples,
                                                                  &fives};
    for (std::size_t size = 0; size < 5; ++size) {
        const std::size_t count = size == 0 ? 1 : bySize[size]->size();
        for (std::size_t m = 0; m < count; ++m) {
            const Values multiset = size == 0 ? Values{} : (*bySize[size])[m];
            std::array<int, VALUE_COUNT> held{};
            for (std::size_t i = 0; i < size; ++i) ++held[static_cast<std::size_t>(multiset[i])];
            double ways = 0;
            double points = 0;
            unsigned best = 0;
            for (const Values& completion : *completionsOf[5 - size]) {
                std::array<int, VALUE_COUNT> drawn{};
                for (std::size_t i = 0; i < 5 - size; ++i) ++drawn[static_cast<std::size_t>(completion[i])];
                double weight = 1;
                // Multiplies the ways for each value. With two aces held, a completion of one ace
                // and two kings weighs C(2, 1) * C(4, 2) = 12.
                for (std::size_t v = 0; v < VALUE_COUNT; ++v)
                    weight *= static_cast<double>(binomial(4 - held[v], drawn[v]));
                // Skips completions that need more cards of a value than remain, such as a fifth
                // ace, so they cannot become the best either.
                if (weight == 0) continue;
                Values five = multiset;
                for (std::size_t i = 0; i < 5 - size; ++i) five[size + i] = completion[i];
                sortValues(five, 5);
                const unsigned fivePoints = table.pointsOfId[ScoreTable::FEWER_START[5] + multisetNumber(five, 5)];
                ways += weight;
                points += weight * fivePoints;
                best = std::max(best, fivePoints);
            }
            table.bestOfId[ScoreTable::FEWER_START[size] + m] = static_cast<std::uint8_t>(best);
            // Stored in tenths, rounded to the nearest: a mean of 4.78 becomes 47.8, plus 0.5 is
            // 48.3, cut to 48. The weights of a pair's completions add up to C(50, 3) = 19600.
            table.meanTenthsOfId[ScoreTable::FEWER_START[size] + m] =
                static_cast<std::uint16_t>(ways > 0 ? points * 10 / ways + 0.5 : 0);
        }
    }
    return table;
}

}  // namespace cards
