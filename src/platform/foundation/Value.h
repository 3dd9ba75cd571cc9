#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace ns {

// A JSON / property-list value: null, bool, integer, real, string, data, array or dictionary.
//
// Integers, reals and bools stay distinct (a JSON 21 is an Integer, 21.0 a Real, true a Bool).
// Dictionaries keep their insertion order. Readers never throw: a missing key, an index out of
// range or a container of the wrong type all read as the shared null value, and the scalar readers
// coerce with NSString / NSNumber rules. Copies are cheap: containers are shared and copied on write.
class Value {
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Array, Dictionary };
    using Bytes = std::vector<std::uint8_t>;
    using Array = std::vector<Value>;
    using Member = std::pair<std::string, Value>;
    using Dictionary = std::vector<Member>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_storage(b) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T i) : m_storage(static_cast<std::int64_t>(i)) {}
    Value(double d) : m_storage(d) {}
    Value(float f) : m_storage(static_cast<double>(f)) {}
    Value(const char* s) : m_storage(std::string(s ? s : "")) {}
    Value(std::string s) : m_storage(std::move(s)) {}
    Value(std::string_view s) : m_storage(std::string(s)) {}

    static Value array(std::initializer_list<Value> items = {});
    static Value array(Array items);
    static Value dictionary(std::initializer_list<Member> members = {});
    static Value dictionary(Dictionary members);
    static Value data(Bytes bytes);
    static Value data(std::string_view bytes);

    // The shared null value that readers hand out for anything missing.
    static const Value& null();

    Type type() const { return static_cast<Type>(m_storage.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    // Integer, Real or Bool: everything NSNumber covers (a JSON true is an NSNumber too).
    bool isNumber() const { return isInteger() || isReal() || isBool(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Dictionary member, or null when missing or when this is not a dictionary.
    const Value& operator[](std::string_view key) const;
    const Value& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    const Value& operator[](const std::string& key) const { return (*this)[std::string_view(key)]; }
    // Array element, or null when out of range or when this is not an array.
    template <std::integral T>
    requires(!std::same_as<T, bool>) const Value& operator[](T index) const {
        if constexpr (std::is_signed_v<T>) {
            if (index < 0) {
                return null();
            }
        }
        return elementAt(static_cast<std::size_t>(index));
    }
    const Value& elementAt(std::size_t index) const;

    // The member or nullptr (lets a caller tell a stored null from a missing key).
    const Value* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }
    // Elements of an array or members of a dictionary; 0 for anything else.
    std::size_t count() const;
    bool empty() const { return count() == 0; }

    // Strings as they are, numbers as NSNumber's description, anything else "".
    std::string stringValue() const;
    // NSString / NSNumber coercions: strings are read with ns::integerValue and friends, bools are
    // 0 / 1, reals are truncated; anything else reads 0 / false.
    std::int64_t integerValue() const;
    int intValue() const;
    double doubleValue() const;
    float floatValue() const;
    bool boolValue() const;

    // Exact readers without coercion.
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInteger() const;
    // Real or Integer as a double.
    std::optional<double> asReal() const;
    const std::string* asString() const;
    const Bytes* asData() const;

    // Empty for anything that is not an array / dictionary.
    const Array& elements() const;
    const Dictionary& items() const;
    std::vector<std::string> keys() const;

    // Mutation. set() turns a non-dictionary into an empty dictionary first; replacing a key keeps
    // its place. append() does the same for arrays.
    void set(std::string_view key, Value value);
    void append(Value value);
    bool remove(std::string_view key);
    // Replaces element `index` of an array; false when out of range.
    bool setAt(std::size_t index, Value value);
    bool removeAt(std::size_t index);

    // NSNumber's description for numbers ("21", "21.5", "1" for true); strings as they are; arrays
    // and dictionaries in the old-style property-list text that NSArray / NSDictionary print;
    // "<null>" for null. A value that would, written out in full, run past a few million characters,
    // indentation and all (a keyed archive refers to one object from many places) prints each shared
    // array, dictionary or data in full once and as "( ... )", "{ ... }" or "< ... >" where it is met
    // again, so that the text grows with the nodes the value holds, not with the paths to them; and
    // its text stops at that limit, ending in "...". Any value prints at most the limit, in time
    // linear in the limit and the nodes it holds.
    std::string description() const;
    // The most characters description() gives.
    static constexpr std::size_t kDescriptionLimit = std::size_t{4} << 20;

    friend bool operator==(const Value& a, const Value& b);

private:
    // The members plus, for large dictionaries, a hash index from key to position.
    struct DictionaryStorage;
    using Storage = std::variant<std::monostate,
                                 bool,
                                 std::int64_t,
                                 double,
                                 std::string,
                                 std::shared_ptr<Bytes>,
                                 std::shared_ptr<Array>,
                                 std::shared_ptr<DictionaryStorage>>;
    Array& mutableArray();
    DictionaryStorage& mutableDictionary();
    struct Describing;
    // The array, dictionary or data storage this value shares with its copies; nullptr for scalars.
    const void* sharedStorage() const;
    void describe(std::string& out, int indent, Describing& state) const;

    Storage m_storage;
};

// NSNumber's description of a double ("%0.16g": 21.0 → "21", 21.5 → "21.5").
std::string numberDescription(double value);
std::string numberDescription(std::int64_t value);

}  // namespace ns
