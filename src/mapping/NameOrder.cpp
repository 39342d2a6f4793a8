#include "mapping/NameOrder.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

namespace {

// Ranges of at most this many elements beyond the first go to the
// insertion sort (61 elements).
constexpr int kInsertionCutOff = 60;

bool IsDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool IsExponentMark(QChar c) {
    const char16_t u = c.unicode();
    return u == u'E' || u == u'e' || u == u'D' || u == u'd';
}

// A leading number as the comparison sees it: its value and its standard text.
struct Number {
    double value = 0;
    char text[32] = {};
    int length = 0;

    bool SameText(const Number& other) const {
        return length == other.length && std::equal(text, text + length, other.text);
    }
};

void WriteText(Number& number) {
    const auto [end, ec] = std::to_chars(number.text, number.text + sizeof number.text,
                                         number.value, std::chars_format::general, 15);
    number.length = ec == std::errc() ? static_cast<int>(end - number.text) : 0;
    for (int i = 0; i < number.length; ++i)
        if (number.text[i] == 'e') number.text[i] = 'E';
}

// Plain digit runs of up to 15 significant digits, the common case in
// equipment and stream names, are read as integers; everything else
// (fractions, exponents, blanks, long runs) goes through the full reading.
bool ReadPlainInteger(QStringView name, Number& number) {
    qsizetype i = 0;
    std::int64_t value = 0;
    int significant = 0;
    for (; i < name.size() && IsDigit(name[i]); ++i) {
        const int digit = name[i].unicode() - u'0';
        if (significant == 0 && digit == 0) continue;
        if (++significant > 15) return false;
        value = value * 10 + digit;
    }
    if (i < name.size()) {
        const QChar next = name[i];
        if (next == u'.' || IsBlank(next) || IsExponentMark(next)) return false;
    }
    number.value = static_cast<double>(value);
    const auto [end, ec] = std::to_chars(number.text, number.text + sizeof number.text, value);
    number.length = ec == std::errc() ? static_cast<int>(end - number.text) : 0;
    return true;
}

// The value and text length of a plain digit run of up to 15 significant
// digits, without writing its text: two such runs have the same text exactly
// when their values are equal. False for anything else.
bool ReadPlainValue(QStringView name, std::int64_t& value, int& length) {
    qsizetype i = 0;
    value = 0;
    int significant = 0;
    for (; i < name.size() && IsDigit(name[i]); ++i) {
        const int digit = name[i].unicode() - u'0';
        if (significant == 0 && digit == 0) continue;
        if (++significant > 15) return false;
        value = value * 10 + digit;
    }
    if (i < name.size()) {
        const QChar next = name[i];
        if (next == u'.' || IsBlank(next) || IsExponentMark(next)) return false;
    }
    length = std::max(significant, 1);
    return true;
}

Number ReadNumber(QStringView name) {
    Number number;
    if (ReadPlainInteger(name, number)) return number;
    number.value = LeadingNumber(name);
    WriteText(number);
    return number;
}

}  // namespace

double LeadingNumber(QStringView text) {
    std::string mantissa;
    bool point = false;
    int firstSignificant = -1;  // position in mantissa of the first non-zero digit
    int pointAt = -1;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (IsBlank(c)) continue;
        if (IsDigit(c)) {
            if (firstSignificant < 0 && c != u'0')
                firstSignificant = static_cast<int>(mantissa.size());
            mantissa.push_back(static_cast<char>(c.unicode()));
        } else if (c == u'.' && !point) {
            point = true;
            pointAt = static_cast<int>(mantissa.size());
            mantissa.push_back('.');
        } else {
            break;
        }
    }
    if (firstSignificant < 0) return 0;  // no digits, or only zeros

    // Exponent: E or D, an optional sign, digits; blanks passed over.
    long long exponent = 0;
    if (i < text.size() && IsExponentMark(text[i])) {
        ++i;
        while (i < text.size() && IsBlank(text[i])) ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            negative = text[i] == u'-';
            ++i;
        }
        for (; i < text.size(); ++i) {
            const QChar c = text[i];
            if (IsBlank(c)) continue;
            if (!IsDigit(c)) break;
            // Far beyond the range of a double either way; stop growing.
            if (exponent < 100000) exponent = exponent * 10 + (c.unicode() - u'0');
        }
        if (negative) exponent = -exponent;
    }

    std::string source = mantissa;
    if (exponent != 0) source += 'e' + std::to_string(exponent);
    double value = 0;
    const auto [end, ec] = std::from_chars(source.data(), source.data() + source.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Decimal magnitude of the first significant digit decides overflow or underflow.
        const int integerDigits = pointAt < 0 ? static_cast<int>(mantissa.size()) : pointAt;
        const long long magnitude =
            (firstSignificant < integerDigits ? integerDigits - firstSignificant
                                              : integerDigits - firstSignificant + 1) +
            exponent;
        return magnitude > 0 ? DBL_MAX : 0.0;
    }
    return ec == std::errc() ? value : 0.0;
}

QString NumberText(double value) {
    Number number;
    number.value = value;
    WriteText(number);
    return QString::fromLatin1(number.text, number.length);
}

bool NameGreater(QStringView x, QStringView y) {
    for (;;) {
        if (x.isEmpty() || y.isEmpty()) return !x.isEmpty();
        const bool xNumeric = IsDigit(x.front());
        const bool yNumeric = IsDigit(y.front());
        if (xNumeric && yNumeric) {
            std::int64_t vx = 0, vy = 0;
            int lx = 0, ly = 0;
            if (ReadPlainValue(x, vx, lx) && ReadPlainValue(y, vy, ly)) {
                if (vx != vy) return vx > vy;
                x = x.mid(std::min<qsizetype>(lx, x.size()));
                y = y.mid(std::min<qsizetype>(ly, y.size()));
                continue;
            }
            const Number nx = ReadNumber(x);
            const Number ny = ReadNumber(y);
            if (!nx.SameText(ny)) return nx.value > ny.value;
            // The rests start after as many characters as the number's text is long.
            x = x.mid(std::min<qsizetype>(nx.length, x.size()));
            y = y.mid(std::min<qsizetype>(ny.length, y.size()));
            continue;
        }
        if (xNumeric) return true;
        if (yNumeric) return false;
        if (x.front() != y.front()) return x.front().unicode() > y.front().unicode();
        x = x.mid(1);
        y = y.mid(1);
    }
}

bool NaturalGreater(QStringView x, QStringView y) {
    return NameGreater(x, y);
}

namespace {

// The sort itself, on any element type, so that names can be sorted through
// their keys with exactly the steps (and so the order) of the sort on texts.
template <typename T, typename Greater>
void InsertionSort(std::span<T> items, int low, int high, const Greater& greater) {
    for (int k = low + 1; k <= high; ++k) {
        T v = std::move(items[k]);
        int j = k - 1;
        for (; j >= low && greater(items[j], v); --j) items[j + 1] = std::move(items[j]);
        items[j + 1] = std::move(v);
    }
}

template <typename T, typename Greater>
int Partition(std::span<T> items, int low, int high, const Greater& greater) {
    const int m = low + (high - low) / 2;
    T pivot = std::move(items[m]);
    if (m != low) items[m] = std::move(items[low]);
    int i = low + 1;
    int j = high;
    for (;;) {
        while (i < j && greater(pivot, items[i])) ++i;
        while (j >= i && greater(items[j], pivot)) --j;
        if (i >= j) break;
        std::swap(items[i], items[j]);
        ++i;
        --j;
    }
    if (j != low) items[low] = std::move(items[j]);
    items[j] = std::move(pivot);
    return j;
}

template <typename T, typename Greater>
void QuickSort(std::span<T> items, int low, int high, const Greater& greater) {
    if (high - low <= kInsertionCutOff) {
        InsertionSort(items, low, high, greater);
        return;
    }
    while (low < high) {
        const int p = Partition(items, low, high, greater);
        if (p - low > high - p) {
            QuickSort(items, p + 1, high, greater);
            high = p - 1;
        } else {
            QuickSort(items, low, p - 1, greater);
            low = p + 1;
        }
    }
}

const auto kTextGreater = [](const QString& x, const QString& y) { return NameGreater(x, y); };

// A name's steps through NameGreater, read once: a character is its code, a
// plain number (up to 15 significant digits) two words above every code,
// (0x10000 + high bits, low 32 bits), taking as many characters as its text
// is long. NameGreater of two names is then the plain lexicographic order of
// their words. A name with any other number has no key and is compared as text.
bool AppendKey(QStringView name, std::vector<std::uint32_t>& words) {
    while (!name.isEmpty()) {
        if (!IsDigit(name.front())) {
            words.push_back(name.front().unicode());
            name = name.mid(1);
            continue;
        }
        std::int64_t value = 0;
        int length = 0;
        if (!ReadPlainValue(name, value, length)) return false;
        const auto bits = static_cast<std::uint64_t>(value);
        words.push_back(0x10000u + static_cast<std::uint32_t>(bits >> 32));
        words.push_back(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
        name = name.mid(std::min<qsizetype>(length, name.size()));
    }
    return true;
}

struct KeyedName {
    const std::uint32_t* key;  // nullptr: compared as text
    std::uint32_t length;
    std::uint32_t index;  // into the names being sorted
};

}  // namespace

void InsertionSortRange(std::span<QString> names, int low, int high) {
    InsertionSort(names, low, high, kTextGreater);
}

int PartitionRange(std::span<QString> names, int low, int high) {
    return Partition(names, low, high, kTextGreater);
}

void QuickSortRange(std::span<QString> names, int low, int high) {
    QuickSort(names, low, high, kTextGreater);
}

std::vector<int> SortedPositions(std::span<const QString> names) {
    std::vector<int> positions(names.size());
    if (names.size() <= 1) {
        if (!names.empty()) positions[0] = 0;
        return positions;
    }
    // Each comparison would walk both texts again, reading their numbers
    // each time: the names are read into keys once and the keys sorted.
    std::vector<std::uint32_t> words;
    std::vector<std::pair<size_t, std::uint32_t>> spans(names.size());  // offset, length
    std::vector<bool> keyed(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t offset = words.size();
        keyed[i] = AppendKey(names[i], words);
        if (!keyed[i]) words.resize(offset);
        spans[i] = {offset, static_cast<std::uint32_t>(words.size() - offset)};
    }
    std::vector<KeyedName> items(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        items[i] = {keyed[i] ? words.data() + spans[i].first : nullptr, spans[i].second,
                    static_cast<std::uint32_t>(i)};
    const auto greater = [names](const KeyedName& x, const KeyedName& y) {
        if (!x.key || !y.key) return NameGreater(names[x.index], names[y.index]);
        const std::uint32_t n = std::min(x.length, y.length);
        for (std::uint32_t k = 0; k < n; ++k)
            if (x.key[k] != y.key[k]) return x.key[k] > y.key[k];
        return x.length > y.length;
    };
    QuickSort(std::span<KeyedName>(items), 0, static_cast<int>(items.size()) - 1, greater);
    for (size_t i = 0; i < items.size(); ++i) positions[i] = static_cast<int>(items[i].index);
    return positions;
}

void SortStrings(std::span<QString> names, bool /*bRemovePrefixes*/) {
    if (names.size() <= 1) return;
    const std::vector<int> positions = SortedPositions(names);
    std::vector<QString> sorted;
    sorted.reserve(names.size());
    for (int position : positions)
        sorted.push_back(std::move(names[static_cast<size_t>(position)]));
    std::move(sorted.begin(), sorted.end(), names.begin());
}

void SortStrings(QStringList& names, bool bRemovePrefixes) {
    SortStrings(std::span<QString>(names.data(), static_cast<size_t>(names.size())),
                bRemovePrefixes);
}

void SortStrings(std::vector<QString>& names, bool bRemovePrefixes) {
    SortStrings(std::span<QString>(names), bRemovePrefixes);
}
