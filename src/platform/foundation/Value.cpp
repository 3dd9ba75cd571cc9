/*
 * Implements a plist-style variant in which arrays, dictionaries and data live behind shared_ptr.
 * Copies share that storage, and mutableArray()/mutableDictionary() copy it first whenever another
 * Value also holds it. Dictionaries keep insertion order in a vector and add a hash index once
 * they grow past 16 members. The coercing readers convert between strings, numbers and bools.
 * description() first measures, with memoisation over shared storage, how long the full text would
 * be. Only a value that reaches kDescriptionLimit is printed with repeated storage shortened and
 * cut off at the limit. Equality needs matching types and ignores dictionary order.
 */
#include "platform/foundation/Value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "platform/foundation/Strings.h"

namespace ns {

// Invariant: when index is non-empty it maps every key in members to its position. When it is
// empty, lookups scan members.
struct Value::DictionaryStorage {
    // Below this size a linear scan is faster than hashing.
    static constexpr std::size_t IndexThreshold = 16;

    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    Dictionary members;
    std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index;

    const Value* find(std::string_view key) const {
        // The index is non-empty only while members holds more than IndexThreshold entries.
        if (!index.empty()) {
            const auto it = index.find(key);
            return it == index.end() ? nullptr : &members[it->second].second;
        }
        for (const auto& member : members) {
            if (member.first == key) {
                return &member.second;
            }
        }
        return nullptr;
    }

    void set(std::string_view key, Value value) {
        // find() points into members, which this non-const method owns. An existing key keeps its
        // position and only its value is replaced.
        if (Value* existing = const_cast<Value*>(find(key))) {
            *existing = std::move(value);
            return;
        }
        members.emplace_back(std::string(key), std::move(value));
        // Once the index exists it is extended one entry at a time. With no index, adding the 17th
        // member builds it in full.
        if (!index.empty()) {
            // The map stores its own copy of the key, so later reallocation of members does not
            // affect it.
            index.emplace(members.back().first, members.size() - 1);
        } else if (members.size() > IndexThreshold) {
            reindex();
        }
    }

    bool remove(std::string_view key) {
        const auto it =
            std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.first == key; });
        if (it == members.end()) {
            return false;
        }
        members.erase(it);
        // Erasing shifts every later position down by one, so the index is rebuilt from scratch.
        // At 16 members or fewer it is left empty.
        index.clear();
        if (members.size() > IndexThreshold) {
            reindex();
        }
        return true;
    }

    void reindex() {
        index.clear();
        index.reserve(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            index.emplace(members[i].first, i);
        }
    }
};

namespace {

const Value::Array& emptyArray() {
    static const Value::Array empty;
    return empty;
}

const Value::Dictionary& emptyDictionary() {
    static const Value::Dictionary empty;
    return empty;
}

// Truncates toward zero (3.9 gives 3, -3.9 gives -3). NaN gives 0, and values outside int64
// saturate instead of overflowing the cast.
std::int64_t truncateToInteger(double d) {
    if (std::isnan(d)) {
        return 0;
    }
    // This literal rounds to 2^63 as a double, so the test catches every double too large for
    // int64.
    if (d >= 9223372036854775807.0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (d <= -9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(d);
}

// Whether a string prints bare in NSArray / NSDictionary descriptions.
bool isPlainWord(const std::string& s) {
    // An empty string is not a plain word, so inside a container it prints as "".
    if (s.empty()) {
        return false;
    }
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '.' || c == '$' || c == '/' || c == ':';
    });
}

// Escapes only quote and backslash, and writes a newline as \n. Other control bytes are copied
// unchanged.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
        }
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

}  // namespace

std::string numberDescription(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char buffer[64];
    // Sixteen significant digits with trailing zeros dropped: 0.1 prints "0.1" and 1e21 prints
    // "1e+21".
    std::snprintf(buffer, sizeof buffer, "%0.16g", value);
    return buffer;
}

std::string numberDescription(std::int64_t value) {
    return std::to_string(value);
}

Value Value::array(std::initializer_list<Value> items) {
    return array(Array(items));
}

Value Value::array(Array items) {
    Value v;
    v.m_storage = std::make_shared<Array>(std::move(items));
    return v;
}

Value Value::dictionary(std::initializer_list<Member> members) {
    Value v;
    v.m_storage = std::make_shared<DictionaryStorage>();
    // Built through set(), so a repeated key keeps its first position and takes the last value.
    for (const auto& member : members) {
        v.set(member.first, member.second);
    }
    return v;
}

Value Value::dictionary(Dictionary members) {
    Value v;
    v.m_storage = std::make_shared<DictionaryStorage>();
    for (auto& member : members) {
        v.set(member.first, std::move(member.second));
    }
    return v;
}

Value Value::data(Bytes bytes) {
    Value v;
    v.m_storage = std::make_shared<Bytes>(std::move(bytes));
    return v;
}

Value Value::data(std::string_view bytes) {
    return data(Bytes(bytes.begin(), bytes.end()));
}

const Value& Value::null() {
    // A shared null that lives for the whole program, so operator[] and elementAt() can return a
    // reference on a miss.
    static const Value shared;
    return shared;
}

const Value& Value::operator[](std::string_view key) const {
    const Value* found = find(key);
    return found ? *found : null();
}

const Value& Value::elementAt(std::size_t index) const {
    const Array& a = elements();
    return index < a.size() ? a[index] : null();
}

const Value* Value::find(std::string_view key) const {
    const auto* p = std::get_if<std::shared_ptr<DictionaryStorage>>(&m_storage);
    return p ? (*p)->find(key) : nullptr;
}

std::size_t Value::count() const {
    if (isArray()) {
        return elements().size();
    }
    if (isDictionary()) {
        return items().size();
    }
    // Scalars, strings and data all count 0.
    return 0;
}

std::string Value::stringValue() const {
    switch (type()) {
        case Type::String:
            return std::get<std::string>(m_storage);
        case Type::Integer:
            return numberDescription(std::get<std::int64_t>(m_storage));
        case Type::Real:
            return numberDescription(std::get<double>(m_storage));
        case Type::Bool:
            return std::get<bool>(m_storage) ? "1" : "0";
        default:
            return {};
    }
}

std::int64_t Value::integerValue() const {
    switch (type()) {
        case Type::String:
            return ns::integerValue(std::get<std::string>(m_storage));
        case Type::Integer:
            return std::get<std::int64_t>(m_storage);
        case Type::Real:
            return truncateToInteger(std::get<double>(m_storage));
        case Type::Bool:
            return std::get<bool>(m_storage) ? 1 : 0;
        default:
            return 0;
    }
}

int Value::intValue() const {
    // Strings are parsed straight into int. Every other type goes through the 64-bit value and is
    // clamped, so the integer 5000000000 gives 2147483647.
    if (isString()) {
        return ns::intValue(std::get<std::string>(m_storage));
    }
    const std::int64_t v = integerValue();
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double Value::doubleValue() const {
    switch (type()) {
        case Type::String:
            return ns::doubleValue(std::get<std::string>(m_storage));
        case Type::Integer:
            return static_cast<double>(std::get<std::int64_t>(m_storage));
        case Type::Real:
            return std::get<double>(m_storage);
        case Type::Bool:
            return std::get<bool>(m_storage) ? 1 : 0;
        default:
            return 0;
    }
}

float Value::floatValue() const {
    return static_cast<float>(doubleValue());
}

bool Value::boolValue() const {
    switch (type()) {
        case Type::String:
            return ns::boolValue(std::get<std::string>(m_storage));
        case Type::Integer:
            return std::get<std::int64_t>(m_storage) != 0;
        case Type::Real:
            return std::get<double>(m_storage) != 0;
        case Type::Bool:
            return std::get<bool>(m_storage);
        default:
            return false;
    }
}

std::optional<bool> Value::asBool() const {
    if (!isBool()) {
        return std::nullopt;
    }
    return std::get<bool>(m_storage);
}

std::optional<std::int64_t> Value::asInteger() const {
    if (!isInteger()) {
        return std::nullopt;
    }
    return std::get<std::int64_t>(m_storage);
}

std::optional<double> Value::asReal() const {
    if (isReal()) {
        return std::get<double>(m_storage);
    }
    // Unlike asInteger(), this accepts an integer too and converts it.
    if (isInteger()) {
        return static_cast<double>(std::get<std::int64_t>(m_storage));
    }
    return std::nullopt;
}

const std::string* Value::asString() const {
    return std::get_if<std::string>(&m_storage);
}

const Value::Bytes* Value::asData() const {
    const auto* p = std::get_if<std::shared_ptr<Bytes>>(&m_storage);
    return p ? p->get() : nullptr;
}

const Value::Array& Value::elements() const {
    const auto* p = std::get_if<std::shared_ptr<Array>>(&m_storage);
    return p ? **p : emptyArray();
}

const Value::Dictionary& Value::items() const {
    const auto* p = std::get_if<std::shared_ptr<DictionaryStorage>>(&m_storage);
    return p ? (*p)->members : emptyDictionary();
}

std::vector<std::string> Value::keys() const {
    std::vector<std::string> out;
    for (const auto& member : items()) {
        out.push_back(member.first);
    }
    return out;
}

Value::Array& Value::mutableArray() {
    auto* p = std::get_if<std::shared_ptr<Array>>(&m_storage);
    // A value that is not an array becomes a new empty array, and its old content is dropped.
    if (!p) {
        m_storage = std::make_shared<Array>();
        p = std::get_if<std::shared_ptr<Array>>(&m_storage);
    } else if (p->use_count() > 1) {
        *p = std::make_shared<Array>(**p);
    }
    return **p;
}

Value::DictionaryStorage& Value::mutableDictionary() {
    auto* p = std::get_if<std::shared_ptr<DictionaryStorage>>(&m_storage);
    if (!p) {
        m_storage = std::make_shared<DictionaryStorage>();
        p = std::get_if<std::shared_ptr<DictionaryStorage>>(&m_storage);
    } else if (p->use_count() > 1) {
        *p = std::make_shared<DictionaryStorage>(**p);
    }
    return **p;
}

void Value::set(std::string_view key, Value value) {
    mutableDictionary().set(key, std::move(value));
}

void Value::append(Value value) {
    mutableArray().push_back(std::move(value));
}

bool Value::remove(std::string_view key) {
    // Returns before mutableDictionary() could copy shared storage or turn a non-dictionary into
    // an empty dictionary, so a missing key leaves the value untouched.
    if (!has(key)) {
        return false;
    }
    return mutableDictionary().remove(key);
}

bool Value::setAt(std::size_t index, Value value) {
    // elements() is empty for a non-array, so a non-array, or an index at or past the end, returns
    // false and nothing changes; the array never grows.
    if (index >= elements().size()) {
        return false;
    }
    mutableArray()[index] = std::move(value);
    return true;
}

bool Value::removeAt(std::size_t index) {
    if (index >= elements().size()) {
        return false;
    }
    Array& a = mutableArray();
    a.erase(a.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

// What one description() call knows: whether repeated storage is written out again, and which
// storage has been written already.
struct Value::Describing {
    // Past this many characters, indentation and all, a value written out in full is shortened.
    static constexpr std::size_t kFullTextLimit = kDescriptionLimit;

    // True only for text that would reach the limit; then each shared storage prints in full once,
    // and later occurrences print as a short mark.
    bool shortenRepeats = false;
    std::unordered_set<const void*> written;
    // How long the text may grow, and whether it met that end.
    std::size_t room = std::numeric_limits<std::size_t>::max();
    bool stopped = false;

    void put(std::string& out, std::string_view piece) {
        // out never grows past room, so room - out.size() cannot underflow. A piece that does not
        // fit is cut to what is left, and describing stops.
        if (piece.size() > room - out.size()) {
            out.append(piece.substr(0, room - out.size()));
            stopped = true;
            return;
        }
        out.append(piece);
    }

    // The text a value takes written out in full at indentation 0: its characters and its line
    // breaks, each counted up to the limit. One level deeper every line after a break starts four
    // spaces further in, so the same value written at `indent` takes chars + 4 * indent * breaks.
    struct FullText {
        std::size_t chars = 0;
        std::size_t breaks = 0;
    };

    static std::size_t plus(std::size_t a, std::size_t b, std::size_t limit) {
        // Adds with saturation at limit: with limit 10, 7 + 5 gives 10 and 3 + 4 gives 7.
        return b >= limit - std::min(a, limit) ? limit : a + b;
    }

    // The characters of `text` written at `indent`, counted up to `limit`.
    static std::size_t charsAt(const FullText& text, std::size_t indent, std::size_t limit) {
        const std::size_t step = 4 * indent;
        const std::size_t padding =
            text.breaks == 0 || step <= limit / text.breaks ? step * text.breaks : limit;
        return plus(text.chars, padding, limit);
    }

    // A string as a container writes it: bare when it is a plain word, otherwise quoted.
    static std::size_t stringChars(const std::string& text) {
        if (isPlainWord(text)) {
            return text.size();
        }
        // Adds two quotes plus one escape character for each quote, backslash or newline: a"b
        // counts 3 + 2 + 1 = 6, as in "a\"b".
        return text.size() + 2 + static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
                   return c == '"' || c == '\\' || c == '\n';
               }));
    }

    // What `value` takes written out in full, counted up to `limit`: each distinct storage is
    // counted once (`counted`), so the count takes time linear in the nodes the value holds even
    // where it stands for exponentially many.
    static FullText fullText(const Value& value,
                             std::size_t limit,
                             std::unordered_map<const void*, FullText>& counted) {
        const void* storage = value.sharedStorage();
        if (storage != nullptr) {
            // A node reached again through shared storage reuses its earlier count instead of
            // walking it again.
            if (const auto it = counted.find(storage); it != counted.end()) {
                return it->second;
            }
        }
        FullText text;
        // A member written one level in: its characters there and its breaks.
        const auto addMember = [&](const Value& member, std::size_t more) {
            // A string member is measured as a container writes it, possibly quoted, while a
            // string at the top counts its raw size.
            const FullText inner = member.isString() ? FullText{stringChars(*member.asString()), 0}
                                                     : fullText(member, limit, counted);
            text.chars = plus(text.chars, plus(more, charsAt(inner, 1, limit), limit), limit);
            // Each member adds its own breaks plus the one that ends its line.
            text.breaks = plus(text.breaks, plus(inner.breaks, 1, limit), limit);
        };
        switch (value.type()) {
            case Type::String:
                text.chars = value.asString()->size();
                break;
            case Type::Data:
                text.chars = plus(2, value.asData()->size() / 4 * 9 + value.asData()->size() % 4 * 2, limit);
                break;
            case Type::Array:
                // "(\n", then each element on a line of its own ("    " … ",\n"), then ")".
                text = {3, 1};
                for (const Value& element : value.elements()) {
                    // The caller only needs to know whether the limit is reached, so the loop
                    // stops there; that bounds the time for very long containers.
                    if (text.chars >= limit) {
                        break;
                    }
                    // Four spaces of indentation plus ",\n".
                    addMember(element, 4 + 2);
                }
                break;
            case Type::Dictionary:
                // "{\n", then each member on a line of its own ("    " key " = " … ";\n"), then "}".
                text = {3, 1};
                for (const auto& [key, member] : value.items()) {
                    if (text.chars >= limit) {
                        break;
                    }
                    // Indentation, " = " and ";\n", plus the key as it will be written.
                    addMember(member, plus(4 + 3 + 2, stringChars(key), limit));
                }
                break;
            case Type::Null:
                // The length of "<null>".
                text.chars = 6;
                break;
            default:
                text.chars = value.stringValue().size();
                break;
        }
        if (storage != nullptr) {
            // Stored only after the whole node is counted, so every later reference to this
            // storage costs one lookup.
            counted.emplace(storage, text);
        }
        return text;
    }
};

const void* Value::sharedStorage() const {
    // The address of the shared node identifies repeats. Strings and scalars answer null, so they
    // are never memoised or shortened.
    switch (type()) {
        case Type::Data:
            return std::get<std::shared_ptr<Bytes>>(m_storage).get();
        case Type::Array:
            return std::get<std::shared_ptr<Array>>(m_storage).get();
        case Type::Dictionary:
            return std::get<std::shared_ptr<DictionaryStorage>>(m_storage).get();
        default:
            return nullptr;
    }
}

std::string Value::description() const {
    Describing state;
    // Values that print in reasonable time print as they always have, shared parts and all; only
    // one that would run past the limit has its repeats shortened, and its text stops at the limit.
    std::unordered_map<const void*, Describing::FullText> counted;
    // An array holding the same inner array twice, nested 40 levels deep, has 40 nodes but would
    // print about 2^40 copies. The count reaches the limit quickly and switches to shortened
    // output.
    state.shortenRepeats =
        Describing::fullText(*this, Describing::kFullTextLimit, counted).chars >= Describing::kFullTextLimit;
    if (state.shortenRepeats) {
        state.room = Describing::kFullTextLimit;
    }
    std::string out;
    describe(out, 0, state);
    if (state.stopped) {
        // Cut between two characters, leaving room for the mark.
        std::size_t end = out.size() - std::min<std::size_t>(out.size(), 3);
        while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) {
            --end;
        }
        out.resize(end);
        out += "...";
    }
    return out;
}

void Value::describe(std::string& out, int indent, Describing& state) const {
    // Once the room is used up, every nested call returns at once.
    if (state.stopped) {
        return;
    }
    if (state.shortenRepeats) {
        if (const void* storage = sharedStorage();
            storage != nullptr && !state.written.insert(storage).second) {
            state.put(out, isArray() ? "( ... )" : isDictionary() ? "{ ... }" : "< ... >");
            return;
        }
    }
    // Closing brackets line up at this level's indentation, and members sit four spaces further
    // in.
    const std::string pad(static_cast<std::size_t>(indent) * 4, ' ');
    const std::string inner(static_cast<std::size_t>(indent + 1) * 4, ' ');
    // A member one level in: a string that is no plain word in quotes, anything else described.
    const auto putMember = [&](const Value& member) {
        // A string at the top prints raw, but inside a container one that is not a plain word is
        // quoted.
        if (member.isString() && !isPlainWord(*member.asString())) {
            state.put(out, quoted(*member.asString()));
        } else {
            member.describe(out, indent + 1, state);
        }
    };
    switch (type()) {
        case Type::Null:
            state.put(out, "<null>");
            return;
        case Type::String:
            state.put(out, std::get<std::string>(m_storage));
            return;
        case Type::Data: {
            static const char* hex = "0123456789abcdef";
            state.put(out, "<");
            const Bytes& bytes = *asData();
            for (std::size_t i = 0; i < bytes.size() && !state.stopped; ++i) {
                const char digits[] = {' ', hex[bytes[i] >> 4], hex[bytes[i] & 15]};
                // substr(0) keeps the leading space at byte 4, 8 and so on, grouping bytes by
                // four: six bytes 00 to 05 print "<00010203 0405>".
                state.put(out, std::string_view(digits, 3).substr(i > 0 && i % 4 == 0 ? 0 : 1));
            }
            state.put(out, ">");
            return;
        }
        case Type::Array: {
            state.put(out, "(\n");
            const Array& a = elements();
            for (std::size_t i = 0; i < a.size() && !state.stopped; ++i) {
                state.put(out, inner);
                putMember(a[i]);
                // The last element gets no comma.
                state.put(out, i + 1 < a.size() ? ",\n" : "\n");
            }
            state.put(out, pad);
            state.put(out, ")");
            return;
        }
        case Type::Dictionary: {
            state.put(out, "{\n");
            for (auto it = items().begin(); it != items().end() && !state.stopped; ++it) {
                state.put(out, inner);
                // Keys follow the same rule as string members: bare when plain, otherwise quoted.
                state.put(out, isPlainWord(it->first) ? it->first : quoted(it->first));
                state.put(out, " = ");
                putMember(it->second);
                state.put(out, ";\n");
            }
            state.put(out, pad);
            state.put(out, "}");
            return;
        }
        default:
            state.put(out, stringValue());
            return;
    }
}

bool operator==(const Value& a, const Value& b) {
    // Types must match, so the integer 1 never equals the real 1.0. Reals use ==, so NaN never
    // equals itself.
    if (a.type() != b.type()) {
        return false;
    }
    switch (a.type()) {
        case Value::Type::Null:
            return true;
        case Value::Type::Bool:
            return *a.asBool() == *b.asBool();
        case Value::Type::Integer:
            return *a.asInteger() == *b.asInteger();
        case Value::Type::Real:
            return *a.asReal() == *b.asReal();
        case Value::Type::String:
            return *a.asString() == *b.asString();
        case Value::Type::Data:
            return *a.asData() == *b.asData();
        case Value::Type::Array:
            // Compares element by element through this operator, in order.
            return a.elements() == b.elements();
        case Value::Type::Dictionary: {
            // Equal dictionaries hold the same members, in whatever order they were added.
            if (a.count() != b.count()) {
                return false;
            }
            for (const auto& [key, value] : a.items()) {
                // Each member of a is looked up by key in b; with equal counts this matches the
                // dictionaries in any order.
                const Value* other = b.find(key);
                if (!other || !(*other == value)) {
                    return false;
                }
            }
            return true;
        }
    }
    // Reached only for a type the switch does not list.
    return false;
}

}  // namespace ns
